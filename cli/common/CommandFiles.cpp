#include "common/CommandFiles.h"

#include <QFile>
#include <atomic>
#include <cstdio>

#include "app/FileError.h"
#include "common/CommandLine.h"

bool IsStandardStream(const QString& path) { return path == QLatin1String("-"); }

QString InputName(const QString& path) {
    return IsStandardStream(path) ? QStringLiteral("standard input") : path;
}

QByteArray ReadInput(const QString& path) {
    if (IsStandardStream(path)) {
        static std::atomic<bool> taken{false};
        if (taken.exchange(true)) {
            throw UsageError{"standard input (-) can be read only once"};
        }
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            throw CommandError{"standard input cannot be read"};
        }
        return input.readAll();
    }
    try {
        return ReadWholeFile(path);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}

void WriteOutput(const QString& path, const QByteArray& data, FileMode mode) {
    if (IsStandardStream(path)) {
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
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        PrintError("standard output cannot be written: the results are incomplete");
    }
    return false;
}

void CheckOutput(const QString& path) {
    if (IsStandardStream(path)) {
        return;
    }
    try {
        CheckWritable(path);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}
