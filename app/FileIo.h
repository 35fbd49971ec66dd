#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Whole-file reads and writes that report failures as FileError.

// Opens a regular file for reading without ever waiting on a writer: a folder,
// a named pipe, a device or a socket is refused like a file that cannot be read.
// Paths starting ":/" name files built into the program.
void OpenRegularFile(QFile& file, const QString& path);

QByteArray ReadWholeFile(const QString& path);

// Writes through a temporary file beside the target and replaces the target only
// once every byte is on disk, so a failed write leaves any earlier file untouched.
// A private file can be read by its owner only.
void WriteFileAtomically(const QString& path, const QByteArray& data, bool privateFile = false);
