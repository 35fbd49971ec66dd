#pragma once

#include <QString>

// addressbook diff: prints what changed from one address book to another and
// answers 0 when they are equal, 1 when they differ. A name is a file, or
// ADDRESS@REVISION for a device's book in the backup history held in
// historyFolder. Throws CommandError for a book that cannot be read or is damaged.
int DiffAddressBooks(const QString& oldName, const QString& newName, const QString& historyFolder,
                     bool json);
