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
