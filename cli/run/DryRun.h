#pragma once

#include <QString>

#include "run/DeviceRun.h"

// The dry run of an upgrade: each device is probed, logged in to and looked
// at (UpgradePreview), and nothing on it changes. The outcome is WouldUpgrade,
// Current for a device that holds what would be sent when skipCurrent asks,
// or the failure the upgrade would meet. Unless it fails, the attempt carries
// what the upgrade would delete and send.
DeviceJob DryRunJob(const QString& source, bool addressBook, bool skipCurrent);
