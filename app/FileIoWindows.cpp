// Opening files for reading on Windows.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QFile>

#include "app/FileIoSystem.h"
#include "app/WindowsFileError.h"

void OpenDiskFile(QFile& file, const QString& path) {
    // Others may go on reading, writing, renaming or deleting the file meanwhile,
    // as they may on Linux.
    const HANDLE handle =
        CreateFileW(NativePath(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileErrorFromWindows(GetLastError(), FileError::Kind::ReadFailed, path);
    }
    // A folder (opened thanks to the backup flag), a pipe or a device is refused.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        throw FileError(FileError::Kind::AccessDenied, path);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        throw FileError(FileError::Kind::ReadFailed, path);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        throw FileError(FileError::Kind::ReadFailed, path);
    }
}
