#include "app/SystemTraits.h"

// Windows keeps its ANSI code page, where every byte is a character of its own.
bool Utf8Session() { return false; }

// Windows has no kernel views among its folders.
bool OnKernelFileSystem(const QString&) { return false; }
