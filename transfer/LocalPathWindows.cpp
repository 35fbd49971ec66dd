#include "transfer/LocalPath.h"

std::filesystem::path LocalPath(const QString& path) {
    return std::filesystem::path(path.toStdWString());
}

QString LocalName(const std::filesystem::path& path) {
    return QString::fromStdWString(path.native());
}

QByteArray NameOf(const std::filesystem::path& path) {
    return QString::fromStdWString(path.filename().native()).toLocal8Bit();
}
