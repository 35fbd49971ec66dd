/*
 * The constructor walks a path from "/" or the working folder, holding one O_PATH descriptor of
 * the folder reached and a queue of names still to visit. Each name is examined with fstatat
 * without following. A link puts its target's names in front of the queue, ".." opens the parent,
 * and any other name opens the next folder. The last name that is not a link ends the walk: its
 * folder's descriptor, the name, and that folder's shared flag and owner are kept, and the
 * destructor closes the descriptor.
 */
#include "app/PathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <climits>

#include "app/FileError.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them

bool IsShared(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// O_NOFOLLOW makes the open fail on a link, so the kernel never crosses one by itself.
int OpenFolder(int at, const char* name) {
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void Replace(int& fd, int next) {
    ::close(fd);
    fd = next;
}

// The names of a path, in order; "." and empty names dropped.
QList<QByteArray> NamesOf(const QByteArray& path) {
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/')) {
        if (!name.isEmpty() && name != ".") {
            names.append(name);
        }
    }
    return names;
}

}  // namespace

WalkedPath::WalkedPath(const QString& path) {
    const QByteArray whole = QFile::encodeName(path);
    if (whole.isEmpty()) {
        throw FileError(FileError::Kind::NotFound, path);
    }
    // Names that can only be folders are refused before anything is opened.
    if (whole.endsWith('/') || whole.endsWith("/.") || whole.endsWith("/..") || whole == "." ||
        whole == "..") {
        throw FileError(FileError::Kind::AccessDenied, path);  // a folder, not a file
    }
    // When this open fails, fd is negative, the loop is skipped and errno is thrown below.
    int fd = OpenFolder(AT_FDCWD, whole.startsWith('/') ? "/" : ".");
    QList<QByteArray> left = NamesOf(whole);
    int links = 0;
    // Closes the current descriptor before throwing, so an error leaves none open.
    const auto fail = [&](const FileError& error) {
        ::close(fd);
        throw error;
    };
    while (fd >= 0) {
        // The checks before the loop and after each link keep ".." from being last, so the queue
        // still holds a name here.
        const QByteArray name = left.takeFirst();
        struct stat here {};
        if (::fstat(fd, &here) != 0) {
            break;
        }
        // ".." is opened through the descriptor, so it climbs from the folder actually reached,
        // one a link led to included, not from the path's text.
        if (name == "..") {
            Replace(fd, OpenFolder(fd, ".."));
            continue;
        }
        struct stat info {};
        const bool exists = ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        // A missing name is let through only as the last one, a file that is not there yet; any
        // other failure throws.
        if (!exists && (errno != ENOENT || !left.isEmpty())) {
            fail(FileError::FromErrno(errno, FileError::Kind::WriteFailed, path));
        }
        if (exists && S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks) {
                fail(FileError::FromErrno(ELOOP, FileError::Kind::WriteFailed, path));
            }
            // The link is judged by `here`, the folder it lies in, examined just above.
            if (IsShared(here) && info.st_uid != ::geteuid() && info.st_uid != here.st_uid) {
                fail(FileError(FileError::Kind::UntrustedLink, path));
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t size =
                ::readlinkat(fd, name.constData(), target.data(), static_cast<size_t>(PATH_MAX));
            // An empty target is reported as ENOENT.
            if (size <= 0) {
                fail(FileError::FromErrno(size < 0 ? errno : ENOENT, FileError::Kind::WriteFailed,
                                          path));
            }
            target.truncate(size);
            if (target.endsWith('/') && left.isEmpty()) {
                fail(FileError(FileError::Kind::AccessDenied, path));
            }
            left = NamesOf(target) + left;
            // An absolute target restarts at the root; a relative one goes on from the link's
            // folder.
            if (target.startsWith('/')) {
                Replace(fd, OpenFolder(AT_FDCWD, "/"));
            }
            if (left.isEmpty() || left.last() == "..") {
                fail(FileError(FileError::Kind::AccessDenied, path));  // leads to a folder
            }
            continue;
        }
        if (left.isEmpty()) {
            // The descriptor passes to m_folder and is closed by the destructor.
            m_folder = fd;
            m_name = name;
            m_shared = IsShared(here);
            m_folderOwner = here.st_uid;
            return;
        }
        Replace(fd, OpenFolder(fd, name.constData()));
    }
    // errno is taken before close can change it.
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    throw FileError::FromErrno(error, FileError::Kind::WriteFailed, path);
}

WalkedPath::~WalkedPath() { ::close(m_folder); }

bool WalkedPath::MayWrite(const struct stat& file) const {
    // Applies the rule FollowLinks uses for links to the file itself, with the folder's state kept
    // from the walk.
    return !m_shared || file.st_uid == ::geteuid() || file.st_uid == m_folderOwner;
}
