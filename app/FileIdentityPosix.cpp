/*
 * Identifies a file by device and inode from stat, which follows symbolic links, so a link and its
 * target give the same text, for example "2049:5678".
 */
#include "app/FileIdentityPosix.h"

#include <sys/stat.h>

#include <QFile>

QByteArray StatIdentity(const struct stat& file) {
    return QByteArray::number(static_cast<qulonglong>(file.st_dev)) + ':' +
           QByteArray::number(static_cast<qulonglong>(file.st_ino));
}

QByteArray FileIdentity(const QString& path) {
    struct stat file {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &file) != 0) {
        return {};
    }
    return StatIdentity(file);
}
