// Opening files for reading on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "app/FileError.h"
#include "app/FileIoSystem.h"

void OpenDiskFile(QFile& file, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Checked before opening, so that opening has no effect on a device, and
    // again on what was opened, in case the file was swapped in between.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        throw FileError::FromErrno(errno, FileError::Kind::ReadFailed, path);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(FileError::Kind::AccessDenied, path);
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw FileError::FromErrno(errno, FileError::Kind::ReadFailed, path);
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(FileError::Kind::AccessDenied, path);
    }
}
