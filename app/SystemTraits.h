#pragma once

#include <QString>

// What differs between the systems the windows run on; each system has its
// own SystemTraits unit, chosen by CMake.

// True for a folder on one of the kernel's own file systems (process and
// device views, control groups, tracing), whose files are no documents and
// may block a reader.
bool OnKernelFileSystem(const QString& folder);
