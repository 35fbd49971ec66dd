/*
 * Converts paths on Windows as UTF-16 wide strings, and finds volume roots by comparing a folder
 * with the volume path the system reports for it.
 */
#include "transfer/LocalPath.h"

#include <windows.h>

#include <cwchar>

std::filesystem::path LocalPath(const QString& path) {
    return std::filesystem::path(path.toStdWString());
}

QString LocalName(const std::filesystem::path& path) {
    return QString::fromStdWString(path.native());
}

QByteArray NameOf(const std::filesystem::path& path) {
    return QString::fromStdWString(path.filename().native()).toLocal8Bit();
}

bool IsVolumeRoot(const std::filesystem::path& real) {
    if (real == real.root_path()) {
        return true;
    }
    // The folder where the volume that holds it is mounted ends in a separator.
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(real.c_str(), volume, MAX_PATH)) {
        return false;
    }
    // With the separator added, the case-blind comparison matches only the volume's own path; a
    // folder inside the volume is longer than its volume path and fails.
    std::wstring folder = real.native();
    if (!folder.ends_with(L'\\')) {
        folder += L'\\';
    }
    return _wcsicmp(folder.c_str(), volume) == 0;
}
