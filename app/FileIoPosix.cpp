// Opening files for reading on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "app/FileError.h"
#include "app/FileIoPosix.h"
#include "app/FileIoSystem.h"

int OpenRegularForReading(const QByteArray& name) {
    // The name is looked up without opening what it names, so that opening has
    // no effect on a device (a watchdog, a serial line); only a regular file
    // is then opened, through the very descriptor that was checked.
    const int found = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (found < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(found, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(found);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
        return -1;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(found);
    const int fd = ::open(self.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const int error = errno;
    ::close(found);
    errno = error;
    return fd;
}

void OpenDiskFile(QFile& file, const QString& path) {
    const int fd = OpenRegularForReading(QFile::encodeName(path));
    if (fd < 0) {
        throw FileError::FromErrno(errno, FileError::Kind::ReadFailed, path);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(FileError::Kind::ReadFailed, path);
    }
}
