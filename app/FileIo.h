#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Whole-file reads and writes that report failures as FileError.

// Opens a regular file for reading without ever waiting on a writer: a folder,
// a named pipe, a device or a socket is refused like a file that cannot be read.
// Paths starting ":/" name files built into the program.
void OpenRegularFile(QFile& file, const QString& path);

// The most any file the tool reads may hold unless its kind says less: a
// device list of 65,535 rows with texts of 300 bytes stays far below it.
constexpr qint64 kLargestFileRead = qint64(64) << 20;

// Refuses (TooLarge) a file of more than maxBytes, before reading it where
// its size says so, and never holds more than maxBytes + 1 of it.
QByteArray ReadWholeFile(const QString& path, qint64 maxBytes = kLargestFileRead);

// Who may read a file that WriteFileAtomically writes.
enum class FileMode {
    Usual,         // a new file gets the usual permissions; a replaced one keeps its own
    PrivateIfNew,  // a new file is its owner's only (0600); a replaced one keeps its own
    Private,       // the file is its owner's only, also when it replaces another
};

// Writes data as the file at path so that a failure or a kill never leaves a
// half-written file in its place, and never leaves a temporary file behind:
// - symbolic links, chains of them too, are followed to the real file, except
//   where another user could have planted them, on every step of the path
//   (see PathWalk.h); in a folder that every user may write (such as /tmp),
//   a file of another user's is refused (ForeignFile), and a replaced file
//   there becomes the caller's;
// - a file without write permission is refused as access denied and stays as
//   it is (also for root), as is anything but a regular file;
// - the data goes to an unnamed file beside the target, which takes the
//   target's place only once every byte is on disk, with the target's mode,
//   owner and group. Where the file system has no unnamed files, a named one
//   is used, and the next save of the same file removes any that a killed
//   save left;
// - where no file can be made beside it (a read-only folder), or the new file
//   could not take the old one's owner and group, a writable file is written
//   in place, and only once the disk has set aside room for all of the data:
//   otherwise the save is refused (NoSpace) and the file stays as it was.
void WriteFileAtomically(const QString& path, const QByteArray& data,
                         FileMode mode = FileMode::Usual);

// Throws the FileError that writing path would meet before any byte is
// written: for a check before work whose result must not be lost.
void CheckWritable(const QString& path);
