/*
 * Does for Windows error codes what FromErrno does for errno, and gives the native path form that
 * the wide-character Windows calls take.
 */
#include <windows.h>

#include <QDir>

#include "app/WindowsFileError.h"

FileError FileErrorFromWindows(unsigned long error, FileError::Kind fallback, const QString& path) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return FileError(FileError::Kind::NotFound, path);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return FileError(FileError::Kind::AccessDenied, path);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            // A full disk counts as NoSpace only when the fallback is WriteFailed; otherwise the
            // fallback kind stands.
            return fallback == FileError::Kind::WriteFailed
                       ? FileError(FileError::Kind::NoSpace, path)
                       : FileError(fallback, path);
        default:
            return FileError(fallback, path);
    }
}

// Backslash separators, as UTF-16 for the W functions.
std::wstring NativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }
