// FileLock by LockFileEx on the whole file. Windows does not lock folders, so
// a file not yet there is not locked until it is made.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QDir>
#include <chrono>
#include <thread>

#include "common/CommandFiles.h"
#include "common/CommandLine.h"
#include "run/FileLock.h"
#include "run/Interrupt.h"

namespace {

HANDLE OpenForLocking(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The volume and the file's number, which a save that replaced it changes.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool StillNamed(const std::wstring& name, HANDLE locked) {
    const HANDLE now = OpenForLocking(name);
    if (now == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = SameFile(now, locked);
    CloseHandle(now);
    return same;
}

}  // namespace

FileLock::FileLock(const QString& path, Mode mode, double waitSeconds) {
    if (IsStandardStream(path)) {
        return;
    }
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(waitSeconds));
    const DWORD flags =
        (mode == Mode::Shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK) | LOCKFILE_FAIL_IMMEDIATELY;
    for (;;) {
        const HANDLE file = OpenForLocking(name);
        if (file == INVALID_HANDLE_VALUE) {
            return;  // not there yet, or unreadable: the read says why
        }
        OVERLAPPED whole{};
        if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
            // The lock holds only if the name still leads to what was locked:
            // a save that came first may have put a new file in its place.
            if (StillNamed(name, file)) {
                m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY);
                return;
            }
        } else if (GetLastError() != ERROR_LOCK_VIOLATION) {
            CloseHandle(file);
            return;  // a file system without locks
        } else if (std::chrono::steady_clock::now() >= until || Interrupted()) {
            CloseHandle(file);
            throw CommandError{
                path + " is in use by another process" +
                (waitSeconds > 0 ? QString() : "; --wait-lock SECONDS waits for it")};
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        CloseHandle(file);
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) {
        _close(m_fd);  // closing the handle releases the lock
    }
}
