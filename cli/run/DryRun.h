#pragma once

#include "run/DeviceRun.h"
#include "run/Reach.h"

// The dry run of an upgrade: each device is probed, logged in to and planned
// for (DevicePlan), and nothing on it changes. The outcome is WouldUpgrade,
// Current for a device that holds what would be sent when skipCurrent asks,
// or the failure the upgrade would meet. Unless it fails, the attempt carries
// what the upgrade would delete and send: nothing for a current device.
DeviceJob DryRunJob(const UpgradeSource& source, bool skipCurrent);
