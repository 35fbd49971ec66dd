#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "run/DeviceRun.h"
#include "transfer/FirmwarePlan.h"
#include "transfer/FtpSession.h"

// What an upgrade would do to one device, found with the device left as it
// is: directory changes, listings and sizes only, and the device's address
// book fetched where its content must be compared.
struct UpgradePreview {
    std::vector<QByteArray> wouldDelete;  // remote paths
    std::vector<SentFile> wouldSend;
    bool current = false;     // asked for with checkCurrent only
    TransferFailure failure;  // the first failure the upgrade would meet
};

// Lists the folders the plan clears (the names the clearing would delete),
// then enters every remote directory its files go to, and /RFA/. With
// checkCurrent, current tells whether every file is on the device with its
// size and the clearing would delete none but those files.
UpgradePreview PreviewFirmware(FtpSession& ftp, const FirmwarePlan& plan, bool checkCurrent);

// Enters /RFA/. With checkCurrent, current tells whether the device's
// /RFA/Addrbook.cpe is byte for byte the file.
UpgradePreview PreviewAddressBook(FtpSession& ftp, const QString& addressBook, bool checkCurrent);

// Probes the device and logs in, as every upload starts. nullptr when either
// fails, with the failure noted in the attempt and result set to
// TransferNoAnswer or TransferFtpFailed.
std::unique_ptr<FtpSession> Reach(const DeviceEntry& device, Attempt& attempt,
                                  TransferResult& result);
