#pragma once

#include <QByteArray>
#include <QString>

// The absolute name of the file that path leads to, its symbolic links (chains
// of them too) followed as the kernel does with fs.protected_symlinks set: a
// link in a world-writable sticky folder (such as /tmp) is followed only when
// it belongs to the caller or to the folder's owner, so that no other user can
// plant one there and have a file of theirs choosing written. Throws FileError:
// UntrustedLink for such a link, WriteFailed for a loop.
QByteArray FollowLinks(const QString& path);
