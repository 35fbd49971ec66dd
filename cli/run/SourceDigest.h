#pragma once

#include <QByteArray>
#include <QString>

// "sha256:" and the hex digest of what an upgrade sends: the address book
// file's bytes, or, for a firmware folder, the remote path, size and content
// of every file it plans, in the order of their remote paths (so the same
// firmware in another folder, or listed in another order, has the same
// digest). Throws CommandError when a file cannot be read.
QByteArray SourceDigest(const QString& source, bool addressBook);
