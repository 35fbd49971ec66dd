/*
 * Finds, without changing the device, what a firmware or address book upgrade would delete and
 * send, and whether the device already holds it. PreviewFirmware lists the folders its plan
 * clears, then enters each target directory once, stopping with ftp.failure() at the first that
 * fails. PreviewAddressBook enters the remote folder and compares size, then fetched content.
 * Reach pings with kProbeTimeoutMs before logging in.
 */
#include "run/UpgradePreview.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <set>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/Probe.h"

namespace {

bool Enter(FtpSession& ftp, const QByteArray& directory) {
    // Skipping the change when already there saves a command for each file that shares a
    // directory.
    return ftp.currentDirectory() == directory || ftp.ChangeDirectory(directory);
}

bool HoldsEveryFile(FtpSession& ftp, const std::vector<SentFile>& files) {
    for (const SentFile& file : files) {
        // For firmware only sizes are compared; a file of the planned size counts as held.
        if (!Enter(ftp, file.remoteDirectory) || ftp.RemoteSize(file.remoteName) != file.size) {
            return false;
        }
    }
    return true;
}

bool DeletesOnlyPlannedFiles(const std::vector<QByteArray>& deletions,
                             const std::vector<SentFile>& files) {
    std::set<QByteArray> planned;
    for (const SentFile& file : files) {
        planned.insert(file.remoteDirectory + file.remoteName);
    }
    for (const QByteArray& path : deletions) {
        // Any name the clearing would delete that the plan does not send back makes the device not
        // current.
        if (!planned.count(path)) {
            return false;
        }
    }
    return true;
}

bool SameContent(FtpSession& ftp, const QString& addressBook) {
    QTemporaryDir folder;
    // The fetched copy lives in a temporary folder that is removed when folder goes out of scope.
    const QString copy = folder.filePath(kRemoteAddressBook);
    try {
        return folder.isValid() && ftp.Get(kRemoteAddressBook, copy) &&
               ReadWholeFile(copy) == ReadWholeFile(addressBook);
    } catch (const FileError&) {
        return false;  // the upload meets what could not be read, and says so
    }
}

}  // namespace

UpgradePreview PreviewFirmware(FtpSession& ftp, const FirmwarePlan& plan, bool checkCurrent) {
    UpgradePreview preview;
    preview.wouldSend = plan.files;
    for (const QByteArray& folder : plan.foldersToClear) {
        const auto names = NamesToClear(ftp, folder);
        if (!names) {
            preview.failure = ftp.failure();
            return preview;
        }
        for (const QByteArray& name : *names) {
            preview.wouldDelete.push_back(folder + name);
        }
    }
    std::vector<QByteArray> directories;
    for (const SentFile& file : plan.files) {
        directories.push_back(file.remoteDirectory);
    }
    // The remote folder is entered even when no planned file goes there; the set skips directories
    // already entered.
    directories.push_back(kRemoteFolder);
    std::set<QByteArray> entered;
    for (const QByteArray& directory : directories) {
        if (entered.insert(directory).second && !Enter(ftp, directory)) {
            preview.failure = ftp.failure();
            return preview;
        }
    }
    // Sizes are asked over FTP only when the local deletion check passes, and not at all without
    // checkCurrent.
    preview.current = checkCurrent && DeletesOnlyPlannedFiles(preview.wouldDelete, plan.files) &&
                      HoldsEveryFile(ftp, plan.files);
    return preview;
}

UpgradePreview PreviewAddressBook(FtpSession& ftp, const QString& addressBook, bool checkCurrent) {
    UpgradePreview preview;
    const qint64 size = QFileInfo(addressBook).size();
    preview.wouldSend.push_back({addressBook, kRemoteFolder, kRemoteAddressBook, size});
    if (!Enter(ftp, kRemoteFolder)) {
        preview.failure = ftp.failure();
        return preview;
    }
    preview.current =
        checkCurrent && ftp.RemoteSize(kRemoteAddressBook) == size && SameContent(ftp, addressBook);
    return preview;
}

std::unique_ptr<FtpSession> Reach(const DeviceEntry& device, Attempt& attempt,
                                  TransferResult& result) {
    if (!PingHost(device.ipAddress, kProbeTimeoutMs)) {
        result = TransferNoAnswer;
        attempt.failure = {FailureReason::NoAnswer, {}, 0};
        return nullptr;
    }
    auto ftp = std::make_unique<FtpSession>(device.ipAddress, device.userId, device.password,
                                            [&attempt] { return attempt.progress.Poll(); });
    if (!ftp->Connect()) {
        result = TransferFtpFailed;
        attempt.failure = ftp->failure();
        return nullptr;
    }
    return ftp;
}
