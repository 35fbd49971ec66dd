#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "transfer/TransferResult.h"

class FtpSession;

// What a firmware upload does to a device, decided from the firmware folder
// before the device is touched. The upload, its dry run and the check for a
// device that holds the firmware already all work from it.
struct FirmwarePlan {
    // "/RFA/Doc/" and "/RFA/Images/", in that order, where the folder has a
    // DOC or an IMAGES sub-folder (any letter case).
    std::vector<QByteArray> foldersToClear;
    // Every regular file of the tree, depth first in the order the file system
    // lists them, each with its remote directory below /RFA (in the local
    // letter case) and its size.
    std::vector<SentFile> files;
};

// Walks the folder: folders are entered (a link back up the tree only once),
// regular files planned, anything else (a named pipe, a socket, a broken link)
// passed over. A missing folder plans nothing.
FirmwarePlan PlanFirmware(const QString& firmwareFolder);

// The names that clearing a remote folder deletes: the entries of its listing
// that have a period once ListedName has trimmed them, and that an FTP command
// can name (IsSafeFtpName). Enters the folder;
// nullopt when it cannot. A listing that fails or is empty names nothing.
std::optional<QList<QByteArray>> NamesToClear(FtpSession& ftp, const QByteArray& directory);

namespace firmware {
struct Subfolders {
    bool doc = false;
    bool images = false;
};
Subfolders CheckSubfolders(const QString& folder);
// The name an FTP listing entry stands for: trailing blanks removed, then the
// text after the last blank. Only names with a period are deleted.
QByteArray ListedName(QByteArray entry);
}  // namespace firmware
