// The write side of FileIo.h: whole files replaced at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "app/FollowLinks.h"

namespace {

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
    Target target;
    target.name = FollowLinks(path);
    const qsizetype slash = target.name.lastIndexOf('/');
    target.folder = slash == 0 ? QByteArray("/") : target.name.left(slash);
    target.baseName = target.name.mid(slash + 1);
    target.exists = ::stat(target.name.constData(), &target.info) == 0;
    if (target.exists) {
        // A file marked read-only stays as it is, even for root, as the
        // desktop's file managers and editors keep it.
        if (!S_ISREG(target.info.st_mode)) {
            Fail(S_ISDIR(target.info.st_mode) ? EISDIR : EACCES, path);
        }
        if ((target.info.st_mode & 0222) == 0 || ::access(target.name.constData(), W_OK) != 0) {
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

// How far a replacement got; the target is untouched unless it is Replaced.
enum class Replacement { Replaced, NoUnnamedFiles, OwnerNotKept };

// Gives the new file the target's owner and group where they differ from its
// own; false where this process may not.
bool KeepOwner(int fd, const Target& target) {
    struct stat made {};
    if (!target.exists || ::fstat(fd, &made) != 0) {
        return true;
    }
    return (made.st_uid == target.info.st_uid && made.st_gid == target.info.st_gid) ||
           ::fchown(fd, target.info.st_uid, target.info.st_gid) == 0;
}

// Sets the mode the file must end with and writes every byte to disk.
bool Fill(int fd, const Target& target, FileMode mode, const QByteArray& data) {
    const bool modeSet = mode == FileMode::Private ? ::fchmod(fd, 0600) == 0
                         : target.exists           ? ::fchmod(fd, target.info.st_mode & 07777) == 0
                                         : true;  // the umask applied to the new file's mode
    return modeSet && WriteAll(fd, data) && ::fsync(fd) == 0;
}

// The new name in the folder reaches the disk too, so that a power cut after
// the save finds the new file there.
void SyncFolder(const Target& target) {
    const int fd = ::open(target.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void TakeTargetsPlace(const QByteArray& name, const Target& target, const QString& path) {
    if (::rename(name.constData(), target.name.constData()) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        Fail(error, path);
    }
    SyncFolder(target);
}

// An unnamed file in the target's folder, named only to take the target's
// place.
Replacement ReplaceThroughUnnamedFile(const Target& target, FileMode mode, const QByteArray& data,
                                      const QString& path) {
    const int fd =
        ::open(target.folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode(mode));
    if (fd < 0) {
        return Replacement::NoUnnamedFiles;
    }
    if (!KeepOwner(fd, target)) {
        ::close(fd);
        return Replacement::OwnerNotKept;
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
    TakeTargetsPlace(name, target, path);
    return Replacement::Replaced;
}

Replacement ReplaceThroughNamedFile(const Target& target, FileMode mode, const QByteArray& data,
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
    if (!KeepOwner(fd, target)) {
        ::close(fd);
        ::unlink(name.constData());
        return Replacement::OwnerNotKept;
    }
    const bool written = Fill(fd, target, mode, data);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int error = errno;
        ::unlink(name.constData());
        Fail(error, path);
    }
    TakeTargetsPlace(name, target, path);
    return Replacement::Replaced;
}

// Overwrites the file itself, once the disk has set aside room for all of the
// new data: a full disk then refuses the save before the first byte changes.
void WriteInPlace(const Target& target, FileMode mode, const QByteArray& data,
                  const QString& path) {
    const int fd = ::open(target.name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Fail(errno, path);
    }
    const int reserved = data.isEmpty() ? 0 : ::posix_fallocate(fd, 0, data.size());
    if (reserved != 0 || (mode == FileMode::Private && ::fchmod(fd, 0600) != 0)) {
        const int error = reserved != 0 ? reserved : errno;
        ::close(fd);
        Fail(error, path);
    }
    const bool written =
        WriteAll(fd, data) && ::ftruncate(fd, data.size()) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        throw FileError(FileError::Kind::LeftPartly, path);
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
    Replacement done = ReplaceThroughUnnamedFile(target, mode, data, path);
    if (done == Replacement::NoUnnamedFiles) {
        done = ReplaceThroughNamedFile(target, mode, data, path);
    }
    if (done == Replacement::OwnerNotKept) {
        WriteInPlace(target, mode, data, path);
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
