// The write side of FileIo.h: whole files replaced at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>

#include "app/FileError.h"
#include "app/FileIo.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them

[[noreturn]] void Fail(int error, const QString& path) {
    throw FileError::FromErrno(error, FileError::Kind::WriteFailed, path);
}

// Writes all bytes or fails; a short write (a full disk) counts as a failure.
bool WriteAll(int fd, const QByteArray& data) {
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// The file a save replaces, found by following links, and how it is now.
struct Target {
    QByteArray name;  // absolute
    QByteArray folder;
    QByteArray baseName;
    bool exists = false;
    struct stat info {};
};

Target Resolve(const QString& path) {
    QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        if (links == kMaxLinks) {
            Fail(ELOOP, path);
        }
        QByteArray link(info.st_size > 0 ? info.st_size + 1 : PATH_MAX, '\0');
        const ssize_t size = ::readlink(name.constData(), link.data(), link.size());
        if (size < 0) {
            Fail(errno, path);
        }
        link.truncate(size);
        const QByteArray folder = name.left(name.lastIndexOf('/') + 1);
        name = QFile::encodeName(
            QDir::cleanPath(QFile::decodeName(link.startsWith('/') ? link : folder + link)));
    }
    Target target;
    target.name = name;
    const qsizetype slash = name.lastIndexOf('/');
    target.folder = slash == 0 ? QByteArray("/") : name.left(slash);
    target.baseName = name.mid(slash + 1);
    target.exists = ::stat(name.constData(), &target.info) == 0;
    if (target.exists) {
        // A file marked read-only stays as it is, even for root, as the
        // desktop's file managers and editors keep it.
        if (!S_ISREG(target.info.st_mode)) {
            Fail(S_ISDIR(target.info.st_mode) ? EISDIR : EACCES, path);
        }
        if ((target.info.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0) {
            Fail(EACCES, path);
        }
    }
    return target;
}

bool MayCreateIn(const QByteArray& folder) {
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

// Temporary files are TARGET.tmp-PID-RANDOM, so that a later save can tell
// those of a killed save from those of one under way.
QByteArray TemporaryPrefix(const Target& target) { return target.baseName + ".tmp-"; }

void RemoveLeftovers(const Target& target) {
    const QByteArray prefix = TemporaryPrefix(target);
    const QDir folder(QFile::decodeName(target.folder));
    for (const QString& entry :
         folder.entryList({QFile::decodeName(prefix) + "*"}, QDir::Files | QDir::Hidden)) {
        const QByteArray rest = QFile::encodeName(entry).mid(prefix.size());
        bool isPid = false;
        const pid_t pid = rest.left(rest.indexOf('-')).toInt(&isPid);
        if (isPid && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlink((target.folder + '/' + QFile::encodeName(entry)).constData());
        }
    }
}

QByteArray TemporaryName(const Target& target) {
    return target.folder + '/' + TemporaryPrefix(target) + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

mode_t NewFileMode(FileMode mode) { return mode == FileMode::Usual ? 0666 : 0600; }

// Sets the mode the file must end with and writes every byte to disk.
bool Fill(int fd, const Target& target, FileMode mode, const QByteArray& data) {
    const bool modeSet = mode == FileMode::Private ? ::fchmod(fd, 0600) == 0
                         : target.exists           ? ::fchmod(fd, target.info.st_mode & 07777) == 0
                                         : true;  // the umask applied to the new file's mode
    return modeSet && WriteAll(fd, data) && ::fsync(fd) == 0;
}

// An unnamed file in the target's folder, named only to take the target's
// place; false when the file system has none, or the folder takes no file.
bool ReplaceThroughUnnamedFile(const Target& target, FileMode mode, const QByteArray& data,
                               const QString& path) {
    const int fd =
        ::open(target.folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode(mode));
    if (fd < 0) {
        return false;
    }
    const QByteArray name = TemporaryName(target);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const bool written =
        Fill(fd, target, mode, data) &&
        ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    const int error = errno;
    ::close(fd);
    if (!written) {
        Fail(error, path);
    }
    if (::rename(name.constData(), target.name.constData()) != 0) {
        const int renameError = errno;
        ::unlink(name.constData());
        Fail(renameError, path);
    }
    return true;
}

void ReplaceThroughNamedFile(const Target& target, FileMode mode, const QByteArray& data,
                             const QString& path) {
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        name = TemporaryName(target);
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode(mode));
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        Fail(errno, path);
    }
    const bool written = Fill(fd, target, mode, data);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(name.constData(), target.name.constData()) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        Fail(error, path);
    }
}

void WriteInPlace(const Target& target, FileMode mode, const QByteArray& data,
                  const QString& path) {
    const int fd = ::open(target.name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Fail(errno, path);
    }
    const bool written = (mode != FileMode::Private || ::fchmod(fd, 0600) == 0) &&
                         WriteAll(fd, data) && ::ftruncate(fd, data.size()) == 0 &&
                         ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        Fail(written ? errno : error, path);
    }
}

}  // namespace

void WriteFileAtomically(const QString& path, const QByteArray& data, FileMode mode) {
    const Target target = Resolve(path);
    if (target.exists && !MayCreateIn(target.folder)) {
        WriteInPlace(target, mode, data, path);
        return;
    }
    RemoveLeftovers(target);
    if (!ReplaceThroughUnnamedFile(target, mode, data, path)) {
        ReplaceThroughNamedFile(target, mode, data, path);
    }
}

void CheckWritable(const QString& path) {
    const Target target = Resolve(path);
    struct stat folder {};
    if (::stat(target.folder.constData(), &folder) != 0) {
        Fail(errno, path);
    }
    if (!S_ISDIR(folder.st_mode)) {
        Fail(ENOTDIR, path);
    }
    if (!target.exists && !MayCreateIn(target.folder)) {
        Fail(EACCES, path);
    }
}
