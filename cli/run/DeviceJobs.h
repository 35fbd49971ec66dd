#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "run/DeviceRun.h"
#include "run/Reach.h"

// The work a run does on one device, one attempt at a time, with the reason
// of a failure.

// Sends a firmware folder or an address book file as the device's plan
// (DevicePlan) says, once the plan holds: a device where it does not is left
// untouched. With verify, compares the content of every sent file on the
// device afterwards, over a connection of its own; with skipCurrent, leaves a
// device that holds them already as Current.
DeviceJob UpgradeJob(const UpgradeSource& source, bool verify, bool skipCurrent);

// Probes the device, then fetches its address book into the file that path
// names for the device, keeping it only when it is a whole address book
// (otherwise NotAnAddressBook, and an earlier file stays).
DeviceJob DownloadJob(std::function<QString(const DeviceEntry&)> path);

// Logs in to the device by FTP and leaves: Reachable, or NoAnswer with the
// connection's failure. A check of sites that drop pings.
DeviceJob LoginJob();

// The outcome of a transfer that ended with result and failure: a local file
// that could not be read or written is a local error, never retried.
Outcome TransferOutcome(TransferResult result, TransferFailure& failure);

// What an upgrade and its dry run start with: the device reached, logged in
// to and its upgrade planned. When any of it fails, failed holds the outcome,
// with the failure noted in the attempt, and nothing on the device changed.
struct PlannedDevice {
    std::unique_ptr<FtpSession> ftp;
    DevicePlan plan;
    std::optional<Outcome> failed;
};
PlannedDevice ReachAndPlan(const DeviceEntry& device, Attempt& attempt, const UpgradeSource& source,
                           bool skipCurrent);
