#pragma once

#include <QByteArray>
#include <QString>

#include "app/ProgressReport.h"
#include "transfer/FirmwarePlan.h"
#include "transfer/TransferResult.h"
#include "upgrade/DeviceList.h"

class FtpSession;

// Probes the device, clears /RFA/Doc/ and /RFA/Images/ where the firmware
// folder has DOC or IMAGES sub-folders (any letter case), then puts every file
// of the folder tree under /RFA, depth first in the order the file system lists
// them, stepping the step bar per file. A file that cannot go fails the device
// but not the others.
TransferResult UploadFirmware(const QString& firmwareFolder, const DeviceEntry& device,
                              ProgressReport& progress, const TransferHooks& hooks = {});

// The upload's work once the device answered and the connection is logged in:
// clears the plan's folders, then puts its files.
TransferResult UploadFirmwarePlan(FtpSession& ftp, const FirmwarePlan& plan,
                                  ProgressReport& progress, const TransferHooks& hooks);
