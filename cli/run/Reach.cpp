/*
 * Reaches one device by a probe and then an FTP login, stopping at the first step that fails;
 * PlanUpgrade picks the address book plan or the firmware plan by the source's kind.
 */
#include "run/Reach.h"

std::unique_ptr<FtpSession> Reach(const DeviceEntry& device, Attempt& attempt,
                                  TransferResult& result) {
    if (!attempt.Probe(device.ipAddress)) {
        result = TransferNoAnswer;
        attempt.failure = {FailureReason::NoAnswer, {}, 0};
        return nullptr;
    }
    // The lambda holds attempt by reference, so the attempt must outlive the session returned.
    auto ftp = std::make_unique<FtpSession>(device.ipAddress, device.userId, device.password,
                                            [&attempt] { return attempt.progress.Poll(); });
    if (!ftp->Connect()) {
        result = TransferFtpFailed;
        attempt.failure = ftp->failure();
        return nullptr;
    }
    return ftp;
}

DevicePlan PlanUpgrade(FtpSession& ftp, const UpgradeSource& source, bool checkCurrent) {
    return source.addressBook ? PlanDeviceAddressBook(ftp, source.path, checkCurrent)
                              : PlanDeviceFirmware(ftp, source.firmware, checkCurrent);
}
