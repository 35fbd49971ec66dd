#pragma once

class QByteArray;

// Opens a regular file for reading without ever opening anything else, not
// even for a moment; answers the descriptor, or -1 with errno set (EISDIR for
// a folder, EACCES for a device, a pipe or a socket).
int OpenRegularForReading(const QByteArray& name);
