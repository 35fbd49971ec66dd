#pragma once

#include <QString>

// Where the file dialogs and the folder picker may start.

// True for a folder of a pseudo file system (/proc, /sys, /dev and the
// kernel's other views), whose files are no documents and may block a reader.
bool IsPseudoFolder(const QString& folder);

// The user's desktop folder, or else the home folder.
QString DesktopFolder();

// The folder a file dialog opens in: wanted when it is an existing folder of
// an ordinary file system, or else the desktop.
QString DialogStartFolder(const QString& wanted);

// What the file dialogs and the folder picker choose, each kind remembering
// where the user last was.
enum class FileKind { AddressBook, DeviceList, FirmwareFolder };

// The folder in which the user last read or wrote a file of that kind, or
// picked a firmware folder, in this run of the program: the program keeps no
// settings, so every run starts without one (empty).
QString LastFolder(FileKind kind);
// Remembers the folder that holds path, a file or a picked folder.
void RememberFolderOf(FileKind kind, const QString& path);
