#include "run/DeviceJobs.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>

#include "run/SkipCurrent.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"
#include "transfer/FtpSession.h"
#include "transfer/Probe.h"

namespace {

// Every sent file is on the device with its local size; otherwise the first
// that is not.
TransferFailure VerifySent(const DeviceEntry& device, const std::vector<SentFile>& sent,
                           ProgressReport& progress) {
    FtpSession ftp(device.ipAddress, device.userId, device.password,
                   [&progress] { return progress.Poll(); });
    if (!ftp.Connect()) {
        return {FailureReason::ConnectFailed, {}, 0};
    }
    for (const SentFile& file : sent) {
        if ((ftp.currentDirectory() != file.remoteDirectory &&
             !ftp.ChangeDirectory(file.remoteDirectory)) ||
            ftp.RemoteSize(file.remoteName) != file.size) {
            return {FailureReason::VerifyMismatch, file.remoteDirectory + file.remoteName, 0};
        }
    }
    return {};
}

// Only a plain dotted address names a local file.
bool IsDotted(const QByteArray& address) {
    return !address.isEmpty() && std::all_of(address.begin(), address.end(), [](char c) {
        return c == '.' || std::isdigit(static_cast<unsigned char>(c));
    });
}

}  // namespace

Outcome TransferOutcome(TransferResult result, TransferFailure& failure) {
    switch (result) {
        case TransferDone:
            failure = {};
            return Outcome::Done;
        case TransferNoAnswer:
            failure = {FailureReason::NoAnswer, {}, 0};
            return Outcome::NoAnswer;
        case TransferFtpFailed:
            break;
    }
    return failure.reason == FailureReason::LocalFile ? Outcome::LocalError : Outcome::FtpFailed;
}

DeviceJob UpgradeJob(const QString& source, bool addressBook, bool verify, bool skipCurrent) {
    return [=](const DeviceEntry& device, Attempt& attempt) {
        TransferHooks hooks;
        hooks.sent = &attempt.sent;
        hooks.failure = &attempt.failure;
        std::optional<TransferResult> uploaded;
        if (skipCurrent) {
            uploaded = UploadUnlessCurrent(source, addressBook, device, attempt, hooks);
            if (!uploaded) {
                return Outcome::Current;
            }
        } else {
            uploaded = addressBook ? UploadAddressBook(source, device, attempt.progress, hooks)
                                   : UploadFirmware(source, device, attempt.progress, hooks);
        }
        const TransferResult result = *uploaded;
        for (const SentFile& file : attempt.sent) {
            attempt.bytes += file.size;
        }
        const Outcome outcome = TransferOutcome(result, attempt.failure);
        if (outcome == Outcome::Done && verify) {
            attempt.failure = VerifySent(device, attempt.sent, attempt.progress);
            if (attempt.failure) {
                return Outcome::VerifyFailed;
            }
        }
        return outcome;
    };
}

DeviceJob DownloadJob(std::function<QString(const DeviceEntry&)> path) {
    return [path](const DeviceEntry& device, Attempt& attempt) {
        if (!IsDotted(device.ipAddress) || !PingHost(device.ipAddress, kProbeTimeoutMs)) {
            return TransferOutcome(TransferNoAnswer, attempt.failure);
        }
        const QString file = path(device);
        if (!DownloadAddressBook(attempt.progress, device, file, &attempt.failure)) {
            return TransferOutcome(TransferFtpFailed, attempt.failure);
        }
        attempt.bytes += QFileInfo(file).size();
        return TransferOutcome(TransferDone, attempt.failure);
    };
}
