#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "transfer/TransferResult.h"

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
    qint64 bytes = 0;  // of all the files
    // The symbolic links the walk passed over, local paths.
    std::vector<QString> linksPassed;
};

// Walks the folder without following symbolic links: a link is passed over
// (and noted) wherever it points, so nothing outside the folder is sent. Real
// folders are entered, regular files planned, anything else (a named pipe, a
// socket) passed over. A missing folder plans nothing.
FirmwarePlan PlanFirmware(const QString& firmwareFolder);

// The most a firmware folder may hold, in files and in bytes.
constexpr size_t kMaxFirmwareFiles = 10000;
constexpr qint64 kMaxFirmwareBytes = 2000000000;

// Empty when the folder may go to devices, otherwise why not: it is a file
// system's root, or its plan holds more files or bytes than the limits. A
// root is refused before any walk: ask with an empty plan first.
QString FirmwareFolderRefusal(const QString& firmwareFolder, const FirmwarePlan& plan);
// True when the folder is the root of a file system (of its mount).
bool IsFileSystemRoot(const QString& folder);

namespace firmware {
struct Subfolders {
    bool doc = false;
    bool images = false;
};
Subfolders CheckSubfolders(const QString& folder);
}  // namespace firmware
