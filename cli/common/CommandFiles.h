#pragma once

#include <QByteArray>
#include <QString>

#include "app/FileIo.h"

// The files a command reads and writes, where "-" stands for standard input
// or output. Failures surface as CommandError, the file named.

bool IsStandardStream(const QString& path);

// A whole file, or all of standard input for "-", which a command may read
// only once; more than maxBytes is refused without being held.
QByteArray ReadInput(const QString& path, qint64 maxBytes = kLargestFileRead);

// Replaces a file once all of it is written, or writes to standard output for "-".
void WriteOutput(const QString& path, const QByteArray& data, FileMode mode = FileMode::Usual);

// Flushes standard output; false, said once on stderr, when it did not take
// everything written to it (a full disk, a closed pipe).
bool StandardOutputWritten();

// Refuses, before any work, a file that cannot be written; "-" always can.
void CheckOutput(const QString& path);

// What a file is called in messages: its path, or "standard input".
QString InputName(const QString& path);
