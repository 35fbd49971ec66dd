/*
 * Plans each device as the upgrade does, through ReachAndPlan, and returns the plan's deletions,
 * skips and sends in the attempt instead of carrying any of them out.
 */
#include "run/DryRun.h"

#include "run/DeviceJobs.h"

DeviceJob DryRunJob(const UpgradeSource& source, bool skipCurrent) {
    return [=](const DeviceEntry& device, Attempt& attempt) {
        const PlannedDevice planned = ReachAndPlan(device, attempt, source, skipCurrent);
        if (planned.failed) {
            return *planned.failed;
        }
        const DevicePlan& plan = planned.plan;
        attempt.wouldDelete = plan.toDelete;
        attempt.wouldSkip = plan.skipped;
        attempt.wouldSend = plan.toSend;
        return plan.current ? Outcome::Current : Outcome::WouldUpgrade;
    };
}
