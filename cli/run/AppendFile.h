#pragma once

#include <QString>

// Opens a file for appending only, created private to its user when new, not
// inherited by programs this one starts, and never waiting on a named pipe.
// On Linux its links are followed only where no other user could have planted
// them (CommandError otherwise). Answers the descriptor, or -1 with errno set.
int OpenForAppending(const QString& path);
