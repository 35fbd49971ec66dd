#pragma once

#include <QString>
#include <string>

#include "app/FileError.h"

// Windows only: the FileError for a failed call's GetLastError() value, and
// paths as the W functions take them.
FileError FileErrorFromWindows(unsigned long error, FileError::Kind fallback, const QString& path);

// The path with backslashes, as UTF-16.
std::wstring NativePath(const QString& path);
