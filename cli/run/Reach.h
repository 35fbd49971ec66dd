#pragma once

#include <QString>
#include <memory>

#include "run/DeviceRun.h"
#include "transfer/DevicePlan.h"
#include "transfer/FirmwarePlan.h"
#include "transfer/FtpSession.h"

// What an upgrade sends: an address book file, or a firmware folder as it was
// planned once for the whole run.
struct UpgradeSource {
    bool addressBook = false;
    QString path;
    FirmwarePlan firmware;  // for a firmware folder
};

// Probes the device and logs in, as every upload starts. nullptr when either
// fails, with the failure noted in the attempt and result set to
// TransferNoAnswer or TransferFtpFailed.
std::unique_ptr<FtpSession> Reach(const DeviceEntry& device, Attempt& attempt,
                                  TransferResult& result);

// The core's plan of the upgrade for the device behind ftp.
DevicePlan PlanUpgrade(FtpSession& ftp, const UpgradeSource& source, bool checkCurrent);
