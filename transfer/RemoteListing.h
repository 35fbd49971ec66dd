#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <vector>

#include "transfer/FtpReply.h"

class FtpSession;

// A file on a device: its folder, ending in "/", and its name. Where the name
// came from a listed entry with a blank, fallback holds the text after the last
// blank, for servers that list whole lines: it stands for the file when the
// whole name is refused.
struct RemoteFile {
    QByteArray directory;
    QByteArray name;
    QByteArray fallback;

    QByteArray Path() const { return directory + name; }
};

// Whether a listed entry can be a file of the listed folder: not empty, not
// "." or "..", without "/", "\" or a control character (CR, LF, NUL, TAB...).
bool IsFolderEntryName(const QByteArray& name);

// One entry of a name listing as this side takes it: the entry less its
// trailing blanks, and for one with a blank inside, the text after the last
// blank (empty otherwise, or when that text is no name).
struct ListedName {
    QByteArray name;
    QByteArray lastWord;
};

struct FolderListing {
    std::vector<ListedName> names;
    // Entries that are no name of the folder (IsFolderEntryName), as listed.
    std::vector<QByteArray> skipped;
};

FolderListing ReadListing(const QList<QByteArray>& entries);

// What clearing one remote folder deletes, and which listed entries it passed over.
struct FolderClearing {
    // Entries whose name has a period; the name is tried first, then the
    // last word as fallback where it has a period too.
    std::vector<RemoteFile> toDelete;
    std::vector<QByteArray> skipped;  // paths: the folder and the entry as listed
};

// Enters the folder and lists it. nullopt when it cannot be entered, or when the
// listing is too long (TooLarge). A listing that fails otherwise, or is empty,
// names nothing.
std::optional<FolderClearing> ListFolderToClear(FtpSession& ftp, const QByteArray& directory);

// Deletes a listed file: its name, then where that is refused, its fallback.
// The reply to the last request; nullopt when a request could not be made
// (the session's failure says why).
std::optional<FtpReply> DeleteListed(FtpSession& ftp, const RemoteFile& file);
