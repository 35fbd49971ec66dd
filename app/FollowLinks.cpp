/*
 * Resolves a path one link at a time with lstat and readlink, judging each link by the folder it
 * lies in before reading it. The first name that is not a link, or that lstat cannot examine, ends
 * the walk.
 */
#include "app/FollowLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>

#include "app/FileError.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them

QByteArray FolderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    // "/a/b" gives "/a"; "/b" (slash at 0) and a name with no slash both give "/".
    return slash <= 0 ? QByteArray("/") : name.left(slash);
}

// The kernel's rule: a link in a sticky folder that everyone may write is
// trusted only when the caller or the folder's owner made it.
bool MayFollow(const QByteArray& name, const struct stat& link) {
    struct stat folder {};
    if (::stat(FolderOf(name).constData(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

QByteArray FollowLinks(const QString& path) {
    QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int links = 0;; ++links) {
        struct stat info {};
        // A name lstat cannot examine, such as a missing file, is returned as it stands, like a
        // name that is not a link.
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return name;
        }
        if (links == kMaxLinks) {
            throw FileError::FromErrno(ELOOP, FileError::Kind::WriteFailed, path);
        }
        if (!MayFollow(name, info)) {
            throw FileError(FileError::Kind::UntrustedLink, path);
        }
        // A link's st_size is its target's length; when it is zero, as some file systems report,
        // the buffer is PATH_MAX long instead.
        QByteArray link(info.st_size > 0 ? info.st_size + 1 : PATH_MAX, '\0');
        const ssize_t size = ::readlink(name.constData(), link.data(), link.size());
        if (size < 0) {
            throw FileError::FromErrno(errno, FileError::Kind::WriteFailed, path);
        }
        link.truncate(size);
        const QByteArray folder = FolderOf(name) + '/';
        // A relative target is joined to the link's folder, and cleanPath folds ".." by text:
        // "/tmp/x" pointing at "../etc/y" gives "/etc/y".
        name = QFile::encodeName(
            QDir::cleanPath(QFile::decodeName(link.startsWith('/') ? link : folder + link)));
    }
}
