/*
 * Converts paths on POSIX through Qt's file-name encoding, keeping the native byte strings as they
 * are.
 */
#include "transfer/LocalPath.h"

#include <sys/stat.h>

#include <QFile>

std::filesystem::path LocalPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString LocalName(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QByteArray NameOf(const std::filesystem::path& path) {
    return QByteArray::fromStdString(path.filename().native());
}

bool IsVolumeRoot(const std::filesystem::path& real) {
    struct stat own {
    }, parent{};
    // A folder on a different device from its parent is a mount point; if either stat fails, only
    // the tree's root counts.
    return real == real.root_path() ||
           (::stat(real.c_str(), &own) == 0 && ::stat(real.parent_path().c_str(), &parent) == 0 &&
            own.st_dev != parent.st_dev);
}
