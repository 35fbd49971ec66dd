/*
 * Reaches the device and asks UpgradePreview, with checkCurrent, whether it already holds the
 * source; nullopt when it does, otherwise the upload's result, or the failed reach's result.
 */
#include "run/SkipCurrent.h"

#include "run/UpgradePreview.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"

std::optional<TransferResult> UploadUnlessCurrent(const QString& source, bool addressBook,
                                                  const DeviceEntry& device, Attempt& attempt,
                                                  const TransferHooks& hooks) {
    TransferResult reached = TransferDone;
    auto ftp = Reach(device, attempt, reached);
    if (!ftp) {
        return reached;
    }
    if (addressBook) {
        if (PreviewAddressBook(*ftp, source, true).current) {
            return std::nullopt;
        }
        // The check's session is closed before the address book upload, which opens its own
        // connection.
        ftp.reset();
        return UploadAddressBook(source, device, attempt.progress, hooks);
    }
    const FirmwarePlan plan = PlanFirmware(source);
    if (PreviewFirmware(*ftp, plan, true).current) {
        return std::nullopt;
    }
    return UploadFirmwarePlan(*ftp, plan, attempt.progress, hooks);
}
