/*
 * Turns a name listing of a remote folder into the files to delete and the entries passed over.
 * ListFolderToClear enters the folder, lists it, sorts the entries with ReadListing and keeps the
 * names that hold a period. DeleteListed then removes each one, retrying with the entry's last
 * word.
 */
#include "transfer/RemoteListing.h"

#include "transfer/FtpSession.h"

bool IsFolderEntryName(const QByteArray& name) {
    if (name.isEmpty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20, and 0x7f, are control characters. A name holding one, or holding a
        // path separator, cannot be a plain entry of this folder.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

FolderListing ReadListing(const QList<QByteArray>& entries) {
    FolderListing listing;
    for (const QByteArray& entry : entries) {
        QByteArray name = entry;
        while (name.endsWith(' ')) {
            name.chop(1);
        }
        if (!IsFolderEntryName(name)) {
            listing.skipped.push_back(entry);
            continue;
        }
        // Example: "-rw 1 u 9 a.bin " loses its trailing blank, and "a.bin", the text after the
        // last blank, becomes the last word.
        const qsizetype blank = name.lastIndexOf(' ');
        QByteArray lastWord = blank < 0 ? QByteArray() : name.mid(blank + 1);
        if (!IsFolderEntryName(lastWord)) {
            lastWord.clear();
        }
        listing.names.push_back({name, lastWord});
    }
    return listing;
}

std::optional<FolderClearing> ListFolderToClear(FtpSession& ftp, const QByteArray& directory) {
    if (!ftp.ChangeDirectory(directory)) {
        return std::nullopt;
    }
    const auto entries = ftp.ListNames();
    // Only a listing that is too large stops the clearing; any other failure counts as an empty
    // folder.
    if (!entries && ftp.failure().reason == FailureReason::TooLarge) {
        return std::nullopt;
    }
    const FolderListing listing = ReadListing(entries.value_or(QList<QByteArray>{}));
    FolderClearing clearing;
    for (const ListedName& listed : listing.names) {
        // The last word is part of the name: without a period in the name,
        // it has none either.
        if (listed.name.contains('.')) {
            clearing.toDelete.push_back(
                {directory, listed.name,
                 listed.lastWord.contains('.') ? listed.lastWord : QByteArray()});
        }
    }
    for (const QByteArray& entry : listing.skipped) {
        clearing.skipped.push_back(directory + entry);
    }
    return clearing;
}

std::optional<FtpReply> DeleteListed(FtpSession& ftp, const RemoteFile& file) {
    auto reply = ftp.Delete(file.name);
    // The fallback is tried only after a negative reply; when no reply came at all, the session is
    // not asked again.
    if (reply && !reply->Positive() && !file.fallback.isEmpty()) {
        reply = ftp.Delete(file.fallback);
    }
    return reply;
}
