/*
 * Maps an errno value to a FileError kind. Disk-full and quota errors become NoSpace only on a
 * write; for any other fallback, such as ReadFailed, the fallback stands.
 */
#include "app/FileError.h"

#include <cerrno>

FileError FileError::FromErrno(int error, Kind fallback, const QString& fileName) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileError(Kind::NotFound, fileName);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return FileError(Kind::AccessDenied, fileName);
        case ENOSPC:
        case EDQUOT:
            return fallback == Kind::WriteFailed ? FileError(Kind::NoSpace, fileName)
                                                 : FileError(fallback, fileName);
        default:
            return FileError(fallback, fileName);
    }
}
