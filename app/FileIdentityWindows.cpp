/*
 * Identifies a file on Windows by volume serial and 64-bit file index, read from an open handle.
 */
#include "app/FileIdentityWindows.h"

#include <windows.h>

#include <QDir>

QByteArray HandleIdentity(void* handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &info)) {
        return {};
    }
    // The two 32-bit halves of the index join into one number: high 1 and low 2 give 4294967298.
    return QByteArray::number(static_cast<qulonglong>(info.dwVolumeSerialNumber)) + ':' +
           QByteArray::number((static_cast<qulonglong>(info.nFileIndexHigh) << 32) |
                              info.nFileIndexLow);
}

QByteArray FileIdentity(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    // No access asked for: the attributes alone; folders open too.
    const HANDLE file = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    // The handle is closed before the identity is returned, so the file is not kept open.
    const QByteArray identity = HandleIdentity(file);
    CloseHandle(file);
    return identity;
}
