#include "app/SystemTraits.h"

// Windows has no kernel views among its folders.
bool OnKernelFileSystem(const QString&) { return false; }
