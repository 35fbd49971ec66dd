#pragma once

#include "common/CommandLine.h"

#include <memory>
#include <string>

// addressbook diff OLD NEW, or addressbook OLD diff NEW: what changed from one
// address book to another, as text or JSON; exit status 0 when they are equal,
// 1 when they differ, 2 when one cannot be read or is damaged. A name is a
// file, or ADDRESS@REVISION for a device's book in a backup history (--history
// DIR, the current folder by default). book is the addressbook command's BOOK,
// empty when none was given.
Command AddAddressBookDiff(CLI::App& addressbook, std::shared_ptr<const std::string> book);
