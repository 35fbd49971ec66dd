/*
 * Reads a command's input and writes its output, where the path "-" means standard input or
 * standard output and any other path goes to ReadWholeFile, WriteFileAtomically or CheckWritable.
 * Each FileError from those calls is turned into a CommandError that carries the error's report,
 * so callers see one error type. Standard input can be taken once per process, guarded by a flag
 * shared across calls. StandardOutputWritten reports a failed flush on stderr only the first time
 * it happens.
 */
#include "common/CommandFiles.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdio>

#include "app/FileError.h"
#include "common/CommandLine.h"

bool IsStandardStream(const QString& path) { return path == QLatin1String("-"); }

QString InputName(const QString& path) {
    return IsStandardStream(path) ? QStringLiteral("standard input") : path;
}

namespace {

QByteArray ReadStandardInput(qint64 maxBytes) {
    // Shared by every call and thread: once one read of "-" has consumed standard input, a second
    // one is a usage error rather than an empty result.
    static std::atomic<bool> taken{false};
    if (taken.exchange(true)) {
        throw UsageError{"standard input (-) can be read only once"};
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        throw CommandError{"standard input cannot be read"};
    }
    QByteArray data;
    while (data.size() <= maxBytes) {
        // Asks for at most maxBytes + 1 bytes in total, in chunks of up to 64 KiB; the one extra
        // byte tells an input over the limit from one exactly at it. With maxBytes 10, an 11-byte
        // input stops the loop at 11 and is refused, while a 10-byte input ends on an empty read
        // and is returned.
        const QByteArray part = input.read(qMin<qint64>(maxBytes + 1 - data.size(), 1 << 16));
        if (part.isEmpty()) {
            break;
        }
        data += part;
    }
    if (data.size() > maxBytes) {
        throw CommandError{FileError(FileError::Kind::TooLarge, InputName("-")).Report()};
    }
    // Checked after the size, so an input that is too large is reported as such even if the stream
    // also failed.
    if (input.error() != QFileDevice::NoError) {
        throw CommandError{"standard input cannot be read"};
    }
    return data;
}

// What is wrong with a path that names something other than a file.
QString NotAFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return path + " is a folder, where a file is expected";
    }
    if (info.exists() && !info.isFile()) {
        return path + " is not a regular file (a device, a pipe or a socket), where a file "
                      "is expected";
    }
    return {};
}

}  // namespace

QByteArray ReadInput(const QString& path, qint64 maxBytes) {
    if (IsStandardStream(path)) {
        return ReadStandardInput(maxBytes);
    }
    try {
        return ReadWholeFile(path, maxBytes);
    } catch (const FileError& e) {
        // Only an access failure is looked at again: when the path is a folder or a device, pipe
        // or socket, that explanation replaces the generic report; every other kind keeps the
        // FileError's own report.
        const QString notAFile = e.kind() == FileError::Kind::AccessDenied ? NotAFile(path) : "";
        throw CommandError{notAFile.isEmpty() ? e.Report() : notAFile};
    }
}

void WriteOutput(const QString& path, const QByteArray& data, FileMode mode) {
    if (IsStandardStream(path)) {
        // A short write and a failed flush are treated alike, since either leaves part of data
        // unwritten.
        if (std::fwrite(data.constData(), 1, data.size(), stdout) !=
                static_cast<size_t>(data.size()) ||
            std::fflush(stdout) != 0) {
            throw CommandError{"standard output cannot be written"};
        }
        return;
    }
    try {
        WriteFileAtomically(path, data, mode);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}

bool StandardOutputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return true;
    }
    // The message appears at most once per process, but every call after a failure still answers
    // false.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        PrintError("standard output cannot be written: the results are incomplete");
    }
    return false;
}

void CheckOutput(const QString& path) {
    // Standard output is not checked ahead of time; its failures show up only when it is written.
    if (IsStandardStream(path)) {
        return;
    }
    try {
        CheckWritable(path);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}
