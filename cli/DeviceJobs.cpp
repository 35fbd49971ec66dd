/*
 * Builds the jobs that a run performs on each device. The upload job sends a firmware folder or an
 * address book and can check the sent sizes afterwards. The download job pings a device before
 * fetching its address book into a file. Both jobs add what they moved to the caller's byte
 * counter and answer an Outcome, with FromTransfer mapping transfer results to outcomes.
 */
#include "DeviceJobs.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>

#include "AddressBookTransfer.h"
#include "FirmwareUpload.h"
#include "FtpSession.h"
#include "Probe.h"

namespace {

// Every sent file is on the device with its local size.
bool VerifySent(const DeviceEntry& device, const std::vector<SentFile>& sent,
                ProgressReport& progress) {
    // The size check opens its own FTP session after the transfer and passes progress.Poll, so the
    // session can consult whether the run was interrupted.
    FtpSession ftp(device.ipAddress, device.userId, device.password,
                   [&progress] { return progress.Poll(); });
    if (!ftp.Connect()) {
        return false;
    }
    for (const SentFile& file : sent) {
        // The directory is changed only when the session is not already in it. A failed change, or
        // a remote size that differs from the local size, fails the whole check at the first such
        // file.
        if ((ftp.currentDirectory() != file.remoteDirectory &&
             !ftp.ChangeDirectory(file.remoteDirectory)) ||
            ftp.RemoteSize(file.remoteName) != file.size) {
            return false;
        }
    }
    return true;
}

Outcome FromTransfer(TransferResult result) {
    switch (result) {
        case TransferDone:
            return Outcome::Done;
        case TransferNoAnswer:
            return Outcome::NoAnswer;
        case TransferFtpFailed:
            break;
    }
    // TransferFtpFailed, and any value the switch does not name, both end here as FtpFailed.
    return Outcome::FtpFailed;
}

// Only a plain dotted address names a local file.
bool IsDotted(const QByteArray& address) {
    return !address.isEmpty() && std::all_of(address.begin(), address.end(), [](char c) {
        return c == '.' || std::isdigit(static_cast<unsigned char>(c));
    });
}

}  // namespace

DeviceJob UpgradeJob(const QString& source, bool addressBook, bool verify) {
    return [=](const DeviceEntry& device, ProgressReport& progress, qint64& bytes) {
        std::vector<SentFile> sent;
        TransferHooks hooks;
        hooks.sent = &sent;
        const TransferResult result = addressBook
                                          ? UploadAddressBook(source, device, progress, hooks)
                                          : UploadFirmware(source, device, progress, hooks);
        // Bytes are counted from every file sent, even when the transfer then failed or the later
        // size check fails.
        for (const SentFile& file : sent) {
            bytes += file.size;
        }
        if (result == TransferDone && verify && !VerifySent(device, sent, progress)) {
            return Outcome::VerifyFailed;
        }
        return FromTransfer(result);
    };
}

DeviceJob DownloadJob(std::function<QString(const DeviceEntry&)> path) {
    return [path](const DeviceEntry& device, ProgressReport& progress, qint64& bytes) {
        if (!IsDotted(device.ipAddress) || !PingHost(device.ipAddress, kProbeTimeoutMs)) {
            return Outcome::NoAnswer;
        }
        const QString file = path(device);
        if (!DownloadAddressBook(progress, device, file)) {
            return Outcome::FtpFailed;
        }
        // The count comes from the local file after the download, so it is the size of what landed
        // on disk.
        bytes += QFileInfo(file).size();
        return Outcome::Done;
    };
}
