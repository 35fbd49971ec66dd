#pragma once

#include "CommandLine.h"

// addressbook diff OLD NEW: what changed from one address book to another, as
// text or JSON; exit status 0 when they are equal, 1 when they differ, 2 when
// one cannot be read or is damaged. A name is a file, or ADDRESS@REVISION for a
// device's book in a backup history (--history DIR, the current folder by default).
Command AddAddressBookDiff(CLI::App& addressbook);
