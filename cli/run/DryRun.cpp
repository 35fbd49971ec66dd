#include "run/DryRun.h"

#include "run/DeviceJobs.h"
#include "run/UpgradePreview.h"

DeviceJob DryRunJob(const QString& source, bool addressBook, bool skipCurrent) {
    return [=](const DeviceEntry& device, Attempt& attempt) {
        TransferResult reached = TransferDone;
        const auto ftp = Reach(device, attempt, reached);
        if (!ftp) {
            return TransferOutcome(reached, attempt.failure);
        }
        UpgradePreview preview = addressBook
                                     ? PreviewAddressBook(*ftp, source, skipCurrent)
                                     : PreviewFirmware(*ftp, PlanFirmware(source), skipCurrent);
        if (preview.failure) {
            attempt.failure = preview.failure;
            return TransferOutcome(TransferFtpFailed, attempt.failure);
        }
        attempt.wouldDelete = std::move(preview.wouldDelete);
        attempt.wouldSend = std::move(preview.wouldSend);
        return preview.current ? Outcome::Current : Outcome::WouldUpgrade;
    };
}
