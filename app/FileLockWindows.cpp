// FileLock by LockFileEx. The lock covers one byte far beyond any data, so that
// it stays advisory: Windows' byte-range locks would otherwise keep the holder's
// own reads and every other reader out. Windows does not lock folders, so a
// file not yet there is not locked until it is made. The holders name
// themselves in a small shared note named after the file, which lives while one
// of them holds it.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/FileIdentityWindows.h"
#include "app/FileLock.h"

namespace {

constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;  // the byte locked: at 2^63 - 2^32
constexpr DWORD kNoteSize = 256;

HANDLE OpenForLocking(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool StillNamed(const std::wstring& name, const QByteArray& identity) {
    const HANDLE now = OpenForLocking(name);
    if (now == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = !identity.isEmpty() && HandleIdentity(now) == identity;
    CloseHandle(now);
    return same;
}

std::wstring NoteName(const QByteArray& identity) {
    return L"Local\\varnel-lock-" + QString::fromLatin1(identity).replace(':', '-').toStdWString();
}

// "process 1234 (varnelctl.exe)" for this process.
QByteArray ThisProcess() {
    wchar_t path[MAX_PATH]{};
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const QString name =
        QFileInfo(QString::fromWCharArray(path, static_cast<int>(size))).fileName();
    return "process " + QByteArray::number(static_cast<qulonglong>(GetCurrentProcessId())) +
           (name.isEmpty() ? QByteArray() : " (" + name.toUtf8() + ")");
}

// Names this process in the file's note; answers the note's handle.
HANDLE WriteNote(const QByteArray& identity) {
    const HANDLE note = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           kNoteSize, NoteName(identity).c_str());
    if (!note) {
        return nullptr;
    }
    if (void* view = MapViewOfFile(note, FILE_MAP_WRITE, 0, 0, kNoteSize)) {
        const QByteArray text = ThisProcess().left(kNoteSize - 1);
        std::memset(view, 0, kNoteSize);
        std::memcpy(view, text.constData(), static_cast<size_t>(text.size()));
        UnmapViewOfFile(view);
    }
    return note;
}

QString Holder(const QByteArray& identity) {
    const QString unknown = QStringLiteral("another process");
    if (identity.isEmpty()) {
        return unknown;
    }
    const HANDLE note = OpenFileMappingW(FILE_MAP_READ, FALSE, NoteName(identity).c_str());
    if (!note) {
        return unknown;
    }
    QString holder;
    if (const void* view = MapViewOfFile(note, FILE_MAP_READ, 0, 0, kNoteSize)) {
        const char* text = static_cast<const char*>(view);
        holder = QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, kNoteSize)));
        UnmapViewOfFile(view);
    }
    CloseHandle(note);
    return holder.isEmpty() ? unknown : holder;
}

}  // namespace

FileLock::FileLock(const QString& path, Mode mode, double waitSeconds,
                   const std::function<bool()>& stopWaiting) {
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
        const QByteArray identity = HandleIdentity(file);
        if (mode == Mode::Shared && !identity.isEmpty() &&
            qgetenv("VARNEL_HELD_LIST") == identity) {
            CloseHandle(file);
            return;  // held for this process by the one that started it
        }
        OVERLAPPED beyond{};  // where the locked byte lies
        beyond.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(file, flags, 0, 1, 0, &beyond)) {
            // The lock holds only if the name still leads to what was locked:
            // a save that came first may have put a new file in its place.
            if (StillNamed(name, identity)) {
                m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY);
                m_holderNote = WriteNote(identity);
                m_held = identity;
                return;
            }
        } else if (GetLastError() != ERROR_LOCK_VIOLATION) {
            CloseHandle(file);
            return;  // a file system without locks
        } else if (std::chrono::steady_clock::now() >= until || (stopWaiting && stopWaiting())) {
            CloseHandle(file);
            throw FileInUse{path, Holder(identity)};
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        CloseHandle(file);
    }
}

FileLock::~FileLock() {
    if (m_holderNote) {
        CloseHandle(static_cast<HANDLE>(m_holderNote));
    }
    if (m_fd >= 0) {
        _close(m_fd);  // closing the handle releases the lock
    }
}
