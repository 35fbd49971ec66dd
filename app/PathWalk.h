#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// The folder that holds the file a path names, reached one name at a time
// without the kernel following any link by itself, so that no folder on the
// way can be swapped for a link once it was checked. Every link met, on the
// way or as the last name (chains of them too), is followed as the kernel
// does with fs.protected_symlinks set: a link in a world-writable sticky
// folder (such as /tmp) only when it belongs to the caller or to the folder's
// owner, so that no other user can plant one there and have a file of theirs
// choosing written. Throws FileError: UntrustedLink for such a link, NotFound
// for a missing folder, WriteFailed for a loop.
class WalkedPath {
public:
    explicit WalkedPath(const QString& path);
    ~WalkedPath();
    WalkedPath(const WalkedPath&) = delete;
    WalkedPath& operator=(const WalkedPath&) = delete;

    // The folder, open for the *at() calls (O_PATH: no reading of it).
    int folder() const { return m_folder; }
    // The file's name in it: never a link, "." or "..", and perhaps not there.
    const QByteArray& name() const { return m_name; }
    // Whether every user may write the folder and only owners delete from it.
    bool shared() const { return m_shared; }
    uid_t folderOwner() const { return m_folderOwner; }

    // Whether the file there may be written into or replaced by this process,
    // as the kernel's fs.protected_regular rule lets it: in a shared folder,
    // only a file of the caller's or of the folder's owner.
    bool MayWrite(const struct stat& file) const;

private:
    int m_folder = -1;
    QByteArray m_name;
    bool m_shared = false;
    uid_t m_folderOwner = 0;
};
