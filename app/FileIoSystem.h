#pragma once

class QFile;
class QString;

// The system's half of OpenRegularFile: opens a file of the file system for
// reading, refusing anything but a regular file as access denied.
void OpenDiskFile(QFile& file, const QString& path);
