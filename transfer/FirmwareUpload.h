#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "app/ProgressReport.h"
#include "transfer/FirmwarePlan.h"
#include "transfer/TransferResult.h"
#include "upgrade/DeviceList.h"

class FtpSession;
struct FtpReply;
struct RemoteFile;

// Probes the device, clears /RFA/Doc/ and /RFA/Images/ where the firmware
// folder has DOC or IMAGES sub-folders (any letter case), then puts every file
// of the folder tree under /RFA, depth first in the order the file system lists
// them, stepping the step bar per file. A file that cannot go fails the device
// but not the others. A device that SessionRefusal refuses fails
// (TransferFtpFailed) before anything, the probe included, is sent.
TransferResult UploadFirmware(const QString& firmwareFolder, const DeviceEntry& device,
                              ProgressReport& progress, const TransferHooks& hooks = {});

// Puts the files in order, each into its remote directory, stepping the step
// bar per file over a range of all of them. A file whose directory change or
// put fails makes the result TransferFtpFailed; the files after it still go.
TransferResult SendFiles(FtpSession& ftp, const std::vector<SentFile>& files,
                         ProgressReport& progress, const TransferHooks& hooks);

// Tells hooks of a deletion the device refused (reply is its answer to it).
void NoteRefusedDeletion(const std::optional<FtpReply>& reply, const RemoteFile& file,
                         const TransferHooks& hooks);
