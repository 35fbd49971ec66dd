// The write side of FileIo.h: whole files replaced at once.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "app/PathWalk.h"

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

// The file a save replaces, reached through its folder, and how it is now.
struct Target {
    explicit Target(const QString& path) : place(path) {}
    WalkedPath place;
    bool exists = false;
    struct stat info {};

    int folder() const { return place.folder(); }
    const char* name() const { return place.name().constData(); }
};

// Throws the FileError that replacing the file would meet.
void Examine(Target& target, const QString& path) {
    target.exists = ::fstatat(target.folder(), target.name(), &target.info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!target.exists) {
        if (errno != ENOENT) {
            Fail(errno, path);
        }
        return;
    }
    // A file marked read-only stays as it is, even for root, as the desktop's
    // file managers and editors keep it.
    if (!S_ISREG(target.info.st_mode)) {
        Fail(S_ISDIR(target.info.st_mode) ? EISDIR : EACCES, path);
    }
    if ((target.info.st_mode & 0222) == 0 ||
        ::faccessat(target.folder(), target.name(), W_OK, AT_EACCESS) != 0) {
        Fail(EACCES, path);
    }
    if (!target.place.MayWrite(target.info)) {
        throw FileError(FileError::Kind::ForeignFile, path);
    }
}

bool MayCreateIn(const Target& target) {
    return ::faccessat(target.folder(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Temporary files are TARGET.tmp-PID-RANDOM, so that a later save can tell
// those of a killed save from those of one under way.
QByteArray TemporaryPrefix(const Target& target) { return target.place.name() + ".tmp-"; }

void RemoveLeftovers(const Target& target) {
    const int fd = ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (folder == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    const QByteArray prefix = TemporaryPrefix(target);
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix)) {
            continue;
        }
        const QByteArray rest = name.mid(prefix.size());
        bool isPid = false;
        const pid_t pid = rest.left(rest.indexOf('-')).toInt(&isPid);
        if (isPid && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlinkat(target.folder(), name.constData(), 0);
        }
    }
    ::closedir(folder);
}

QByteArray TemporaryName(const Target& target) {
    return TemporaryPrefix(target) + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

mode_t NewFileMode(FileMode mode) { return mode == FileMode::Usual ? 0666 : 0600; }

// How far a replacement got; the target is untouched unless it is Replaced.
enum class Replacement { Replaced, NoUnnamedFiles, OwnerNotKept };

// Gives the new file the target's owner and group where they differ from its
// own; false where this process may not. In a shared folder the new file stays
// the caller's: a file there is never handed to another user.
bool KeepOwner(int fd, const Target& target) {
    struct stat made {};
    if (!target.exists || target.place.shared() || ::fstat(fd, &made) != 0) {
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
    const int fd = ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void TakeTargetsPlace(const QByteArray& name, const Target& target, const QString& path) {
    if (::renameat(target.folder(), name.constData(), target.folder(), target.name()) != 0) {
        const int error = errno;
        ::unlinkat(target.folder(), name.constData(), 0);
        Fail(error, path);
    }
    SyncFolder(target);
}

// An unnamed file in the target's folder, named only to take the target's
// place.
Replacement ReplaceThroughUnnamedFile(const Target& target, FileMode mode, const QByteArray& data,
                                      const QString& path) {
    const int fd = ::openat(target.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode(mode));
    if (fd < 0) {
        return Replacement::NoUnnamedFiles;
    }
    if (!KeepOwner(fd, target)) {
        ::close(fd);
        return Replacement::OwnerNotKept;
    }
    const QByteArray name = TemporaryName(target);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const bool written = Fill(fd, target, mode, data) &&
                         ::linkat(AT_FDCWD, self.constData(), target.folder(), name.constData(),
                                  AT_SYMLINK_FOLLOW) == 0;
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
        fd = ::openat(target.folder(), name.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode(mode));
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        Fail(errno, path);
    }
    if (!KeepOwner(fd, target)) {
        ::close(fd);
        ::unlinkat(target.folder(), name.constData(), 0);
        return Replacement::OwnerNotKept;
    }
    const bool written = Fill(fd, target, mode, data);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int error = errno;
        ::unlinkat(target.folder(), name.constData(), 0);
        Fail(error, path);
    }
    TakeTargetsPlace(name, target, path);
    return Replacement::Replaced;
}

// Overwrites the file itself, once the disk has set aside room for all of the
// new data: a full disk then refuses the save before the first byte changes.
void WriteInPlace(const Target& target, FileMode mode, const QByteArray& data,
                  const QString& path) {
    const int fd = ::openat(target.folder(), target.name(),
                            O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Fail(errno, path);
    }
    // What was opened may have replaced the file that was checked.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        Fail(EACCES, path);
    }
    if (!target.place.MayWrite(opened)) {
        ::close(fd);
        throw FileError(FileError::Kind::ForeignFile, path);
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
    Target target(path);
    Examine(target, path);
    if (target.exists && !MayCreateIn(target)) {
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
    Target target(path);
    Examine(target, path);
    if (!target.exists && !MayCreateIn(target)) {
        Fail(EACCES, path);
    }
}
