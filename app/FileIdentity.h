#pragma once

#include <QByteArray>
#include <QString>

// What tells one file from another however its path is spelled (letter case,
// a link, a mapped drive or a UNC path): "device:inode" on POSIX systems,
// "volume serial:file index" on Windows. Empty when the file cannot be opened.
// A file that a save replaced is another file.
QByteArray FileIdentity(const QString& path);
