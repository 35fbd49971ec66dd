#pragma once

#include <QString>
#include <functional>

#include "run/DeviceRun.h"

// The work a run does on one device, one attempt at a time, with the reason
// of a failure.

// Sends a firmware folder, or an address book file when addressBook is set;
// with verify, compares the size of every sent file on the device afterwards;
// with skipCurrent, leaves a device that holds them already as Current.
DeviceJob UpgradeJob(const QString& source, bool addressBook, bool verify, bool skipCurrent);

// Probes the device, then fetches its address book into the file that path
// names for the device.
DeviceJob DownloadJob(std::function<QString(const DeviceEntry&)> path);

// The outcome of a transfer that ended with result and failure: a local file
// that could not be read or written is a local error, never retried.
Outcome TransferOutcome(TransferResult result, TransferFailure& failure);
