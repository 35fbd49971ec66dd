#pragma once

class QByteArray;
class QFile;
class QString;

// The system's half of OpenRegularFile: opens a file of the file system for
// reading, refusing anything but a regular file as access denied.
void OpenDiskFile(QFile& file, const QString& path);

#ifndef _WIN32
// Opens a regular file for reading without ever opening anything else, not
// even for a moment; answers the descriptor, or -1 with errno set (EISDIR for
// a folder, EACCES for a device, a pipe or a socket).
int OpenRegularForReading(const QByteArray& name);
#endif
