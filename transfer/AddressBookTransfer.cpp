/*
 * Moves a device's address book over FTP to or from /RFA/Addrbook.cpe. Both directions go through
 * OpenRemoteFolder, which sets a two-step bar, connects and enters /RFA/; step 2 is shown only
 * once the whole transfer has worked. An upload checks SessionRefusal, then the probe, then puts
 * the file, telling every outcome through the hooks. A download fetches with a size limit chosen
 * by Keep, can refuse a file that is no address book, and writes the local file atomically,
 * handing back the failure's reason.
 */
#include "transfer/AddressBookTransfer.h"

#include <QFile>
#include <optional>

#include "addressbook/AddressBookFile.h"
#include "app/FileError.h"
#include "app/FileIo.h"
#include "transfer/FtpSession.h"

namespace {

const QString kConnecting = QStringLiteral("Connecting...");
const QString kRemoteLine = QStringLiteral("FTP : /RFA/Addrbook.cpe");

void ShowStep(ProgressReport& progress, int position) {
    progress.StepBar().SetPos(position);
    progress.Refresh();
}

// Connects and enters /RFA/, showing the first two steps.
bool OpenRemoteFolder(FtpSession& ftp, ProgressReport& progress) {
    progress.SetLine1(kConnecting);
    progress.StepBar().SetRange(0, 2);
    progress.Refresh();
    if (!ftp.Connect() || !ftp.ChangeDirectory(kRemoteFolder)) {
        return false;
    }
    progress.SetLine1(kRemoteLine);
    ShowStep(progress, 1);
    return true;
}

// The fetched file, or why it is not kept.
std::optional<QByteArray> FetchAddressBook(FtpSession& ftp, Keep keep, TransferFailure& failure) {
    const bool whole = keep == Keep::WholeAddressBook;
    auto data = ftp.Fetch(kRemoteAddressBook, AddressBookFileSize,
                          whole ? AddressBookFileSize : ftp_limits::kMaxDownloadBytes);
    // Copied whatever the outcome; DownloadAddressBook passes it on only when nothing is kept.
    failure = ftp.failure();
    if (whole && data) {
        if (const QString refusal = AddressBookRefusal(*data); !refusal.isEmpty()) {
            failure = {FailureReason::NotAnAddressBook, refusal.toUtf8()};
            return std::nullopt;
        }
    }
    return data;
}

}  // namespace

TransferResult UploadAddressBook(const QString& sourcePath, const DeviceEntry& device,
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
    qint64 size = 0;
    const bool put = OpenRemoteFolder(ftp, progress) && ftp.Put(sourcePath, kRemoteAddressBook, &size);
    // Counted before the outcome is checked, so the bytes of a failed put count too; size stays 0
    // when the folder could not be opened.
    hooks.CountSent(size);
    if (!put) {
        hooks.Note(ftp.failure());
        return TransferFtpFailed;
    }
    if (hooks.sent) {
        hooks.sent->push_back({sourcePath, kRemoteFolder, kRemoteAddressBook, size});
    }
    ShowStep(progress, 2);
    return TransferDone;
}

bool DownloadAddressBook(ProgressReport& progress, const DeviceEntry& device,
                         const QString& localPath, TransferFailure* failure, Keep keep) {
    progress.Reset();
    progress.SetCaption(QStringLiteral("Download AddressBook"));
    FtpSession ftp(device.ipAddress, device.userId, device.password,
                   [&progress] { return progress.Poll(); });
    TransferFailure why;
    std::optional<QByteArray> data;
    // why is filled on each path that leaves data empty, so a failure always carries a reason.
    if (OpenRemoteFolder(ftp, progress)) {
        data = FetchAddressBook(ftp, keep, why);
    } else {
        why = ftp.failure();
    }
    if (data) {
        try {
            WriteFileAtomically(localPath, *data);
        } catch (const FileError&) {
            // Dropping the data sends a write error down the same failure path, with the local
            // path's encoded name as detail.
            data.reset();
            why = {FailureReason::LocalFile, QFile::encodeName(localPath)};
        }
    }
    if (!data) {
        if (failure) {
            *failure = why;
        }
        return false;
    }
    ShowStep(progress, 2);
    return true;
}
