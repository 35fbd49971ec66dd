// The write side of FileIo.h on Windows: whole files replaced at once, the new
// file written beside the old one and put in its place with ReplaceFileW (which
// keeps the old file's attributes and permissions) or MoveFileExW.
// Names cross to the system as UTF-16; the data is written as the bytes it is.
// Files in a user's folders are private to the user by their folder's
// permissions, so FileMode asks for nothing more here.

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "app/FileIo.h"
#include "app/WindowsFileError.h"

namespace {

[[noreturn]] void Fail(unsigned long error, const QString& path) {
    throw FileErrorFromWindows(error, FileError::Kind::WriteFailed, path);
}

// The file a save replaces, with a link followed to its target.
struct Target {
    QString name;  // absolute
    QString folder;
    QString baseName;
    bool exists = false;
};

Target Resolve(const QString& path) {
    const QFileInfo info(path);
    Target target;
    target.name = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QFileInfo resolved(target.name);
    target.folder = resolved.absolutePath();
    target.baseName = resolved.fileName();
    const DWORD attributes = GetFileAttributesW(NativePath(target.name).c_str());
    target.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!target.exists) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            Fail(error, path);
        }
    } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        // A read-only file stays as it is, as Explorer and the editors keep it.
        Fail(ERROR_ACCESS_DENIED, path);
    }
    return target;
}

// Temporary files are TARGET.tmp-PID-RANDOM, so that a later save can tell
// those of a killed save from those of one under way.
QString TemporaryPrefix(const Target& target) { return target.baseName + ".tmp-"; }

bool ProcessRuns(DWORD pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    }
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

void RemoveLeftovers(const Target& target) {
    const QString prefix = TemporaryPrefix(target);
    const QDir folder(target.folder);
    for (const QString& entry : folder.entryList({prefix + "*"}, QDir::Files | QDir::Hidden)) {
        const QString rest = entry.mid(prefix.size());
        bool isPid = false;
        const DWORD pid = rest.left(rest.indexOf('-')).toULong(&isPid);
        if (isPid && pid > 0 && !ProcessRuns(pid)) {
            DeleteFileW(NativePath(folder.filePath(entry)).c_str());
        }
    }
}

bool WriteAll(HANDLE file, const QByteArray& data) {
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// Creates, fills and flushes a new file; answers its handle's error, 0 when done.
DWORD WriteNewFile(const std::wstring& name, const QByteArray& data) {
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    const bool written = WriteAll(file, data) && FlushFileBuffers(file);
    const DWORD error = written ? 0 : GetLastError();
    CloseHandle(file);
    return written ? 0 : (error != 0 ? error : ERROR_WRITE_FAULT);
}

// In a folder that takes no new file, a writable file is written in place.
void WriteInPlace(const Target& target, const QByteArray& data, const QString& path) {
    const HANDLE file = CreateFileW(NativePath(target.name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(GetLastError(), path);
    }
    const bool written = WriteAll(file, data) && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!written) {
        Fail(error, path);
    }
}

}  // namespace

void WriteFileAtomically(const QString& path, const QByteArray& data, FileMode) {
    const Target target = Resolve(path);
    RemoveLeftovers(target);
    DWORD error = ERROR_FILE_EXISTS;
    std::wstring temporary;
    for (int attempt = 0; attempt < 16 && error == ERROR_FILE_EXISTS; ++attempt) {
        temporary = NativePath(QDir(target.folder).filePath(
            TemporaryPrefix(target) + QString::number(GetCurrentProcessId()) + '-' +
            QString::number(QRandomGenerator::global()->generate64(), 36)));
        error = WriteNewFile(temporary, data);
    }
    if (error == ERROR_ACCESS_DENIED && target.exists) {
        WriteInPlace(target, data, path);
        return;
    }
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        Fail(error, path);
    }
    const std::wstring name = NativePath(target.name);
    const bool replaced =
        (target.exists && ReplaceFileW(name.c_str(), temporary.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
        MoveFileExW(temporary.c_str(), name.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
        Fail(error, path);
    }
}

void CheckWritable(const QString& path) {
    const Target target = Resolve(path);
    const DWORD folder = GetFileAttributesW(NativePath(target.folder).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES) {
        Fail(GetLastError(), path);
    }
    if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Fail(ERROR_PATH_NOT_FOUND, path);
    }
}
