#include "transfer/LocalPath.h"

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
