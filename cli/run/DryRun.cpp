#include "run/DryRun.h"

#include "run/DeviceJobs.h"

DeviceJob DryRunJob(const UpgradeSource& source, bool skipCurrent) {
    return [=](const DeviceEntry& device, Attempt& attempt) {
        TransferResult reached = TransferDone;
        const auto ftp = Reach(device, attempt, reached);
        if (!ftp) {
            return TransferOutcome(reached, attempt.failure);
        }
        const DevicePlan plan = PlanUpgrade(*ftp, source, skipCurrent);
        if (plan.failure) {
            attempt.failure = plan.failure;
            return TransferOutcome(TransferFtpFailed, attempt.failure);
        }
        for (const RemoteFile& file : plan.toDelete) {
            attempt.wouldDelete.push_back(file.Path());
        }
        attempt.wouldSend = plan.toSend;
        return plan.current ? Outcome::Current : Outcome::WouldUpgrade;
    };
}
