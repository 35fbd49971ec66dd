/*
 * Uploads a firmware folder to one device: after the session and probe checks it connects, clears
 * the planned remote folders, then hands the planned files to SendFiles, which keeps going past a
 * failed file. Every failure goes to hooks.Note; one that concerns a single file or deletion also
 * goes to hooks.Refused.
 */
#include "transfer/FirmwareUpload.h"

#include "transfer/FtpSession.h"
#include "transfer/RemoteListing.h"

namespace firmware {
namespace {

// Puts one planned file; false when its directory change or its put fails.
bool SendFile(FtpSession& ftp, const SentFile& file, ProgressReport& progress,
              const TransferHooks& hooks) {
    if (!ftp.ChangeDirectory(file.remoteDirectory)) {
        return false;
    }
    progress.SetLine1("FTP : " + QString::fromLocal8Bit(file.remoteDirectory + file.remoteName));
    progress.StepBar().StepIt();
    progress.Refresh();
    // Whatever Put reports in size is counted before its success is checked; only a put that
    // succeeded is added to hooks.sent.
    qint64 size = 0;
    const bool put = ftp.Put(file.localPath, file.remoteName, &size);
    hooks.CountSent(size);
    if (!put) {
        return false;
    }
    if (hooks.sent) {
        hooks.sent->push_back({file.localPath, file.remoteDirectory, file.remoteName, size});
    }
    return true;
}

// Deletes what ListFolderToClear names; false when the directory cannot be
// entered. A refused deletion is passed over.
bool ClearRemoteFolder(FtpSession& ftp, const QByteArray& directory, const TransferHooks& hooks) {
    const auto clearing = ListFolderToClear(ftp, directory);
    if (!clearing) {
        return false;
    }
    for (const RemoteFile& file : clearing->toDelete) {
        NoteRefusedDeletion(DeleteListed(ftp, file), file, hooks);
    }
    return true;
}

}  // namespace
}  // namespace firmware

TransferResult UploadFirmware(const QString& firmwareFolder, const DeviceEntry& device,
                              ProgressReport& progress, const TransferHooks& hooks) {
    hooks.Begin();
    // Before the probe: it must reach the device that the connection would.
    if (const TransferFailure refusal =
            SessionRefusal(device.ipAddress, device.userId, device.password)) {
        hooks.Note(refusal);
        return TransferFtpFailed;
    }
    if (!hooks.probe(device.ipAddress, kProbeTimeoutMs)) {
        hooks.Note({FailureReason::NoAnswer, {}, 0});
        return TransferNoAnswer;
    }
    FtpSession ftp(device.ipAddress, device.userId, device.password,
                   [&progress] { return progress.Poll(); });
    if (!ftp.Connect()) {
        hooks.Note(ftp.failure());
        return TransferFtpFailed;
    }
    // The plan is made only after the connection succeeds; a missing local folder gives an empty
    // plan, so nothing is cleared or sent and the result is TransferDone.
    const FirmwarePlan plan = PlanFirmware(firmwareFolder);
    for (const QByteArray& folder : plan.foldersToClear) {
        if (!firmware::ClearRemoteFolder(ftp, folder, hooks)) {
            hooks.Note(ftp.failure());
            return TransferFtpFailed;
        }
    }
    return SendFiles(ftp, plan.files, progress, hooks);
}

void NoteRefusedDeletion(const std::optional<FtpReply>& reply, const RemoteFile& file,
                         const TransferHooks& hooks) {
    // No reply means nothing is noted here; only a reply that came back and is not positive counts
    // as a refused deletion.
    if (reply && !reply->Positive()) {
        hooks.Refused({FailureReason::DeleteRefused, file.Path(), reply->code});
    }
}

TransferResult SendFiles(FtpSession& ftp, const std::vector<SentFile>& files,
                         ProgressReport& progress, const TransferHooks& hooks) {
    // One step per file, but SendFile steps only after its directory change succeeds, so a file
    // whose directory change fails leaves the bar a step short.
    progress.StepBar().SetRange(0, static_cast<int>(files.size()));
    progress.StepBar().SetStep(1);
    bool failed = false;
    for (const SentFile& file : files) {
        if (!firmware::SendFile(ftp, file, progress, hooks)) {
            failed = true;
            hooks.Note(ftp.failure());
            // Every failed file is noted through hooks.Note, even when the same lost connection
            // fails each of the files after it.
            switch (ftp.failure().reason) {
                case FailureReason::PutRefused:
                case FailureReason::FolderMissing:
                case FailureReason::LocalFile:
                    hooks.Refused(ftp.failure());
                    break;
                default:  // the connection's end, which the device's failure tells
                    break;
            }
        }
    }
    return failed ? TransferFtpFailed : TransferDone;
}
