#pragma once

#include <QString>

// Opens a file for appending only, created private to its user when new, not
// inherited by programs this one starts, and never waiting on a named pipe.
// On Linux its links, on every step of the path, are followed only where no
// other user could have planted them, and another user's file in a folder
// that every user may write is refused (CommandError for both). Answers the
// descriptor, or -1 with errno set.
int OpenForAppending(const QString& path);
