#include "transfer/DevicePlan.h"

#include <QFileInfo>
#include <map>
#include <optional>
#include <set>

#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"
#include "transfer/FtpSession.h"
#include "transfer/RemoteContent.h"

namespace {

// The device's spelling of the folders a plan names, each checked by entering it.
class FolderResolver {
public:
    explicit FolderResolver(FtpSession& ftp) : m_ftp(ftp) {}

    // directory is "/RFA/" or below it, ending in "/". nullopt when the device
    // has no such folder; failure() then names it.
    std::optional<QByteArray> Resolve(const QByteArray& directory) {
        if (const auto known = m_resolved.find(directory); known != m_resolved.end()) {
            return known->second;
        }
        QByteArray local = "/";
        QByteArray remote = "/";
        for (const QByteArray& part : directory.split('/')) {
            if (part.isEmpty()) {
                continue;
            }
            local += part + '/';
            if (remote == "/") {
                remote += part + '/';  // /RFA itself is spelled as the Part fixes it
                continue;
            }
            const auto spelled = Spelling(remote, part);
            if (!spelled) {
                if (!m_failure) {
                    m_failure = {FailureReason::FolderMissing, local, 0};
                }
                return std::nullopt;
            }
            remote += *spelled + '/';
        }
        if (!m_ftp.ChangeDirectory(remote)) {
            m_failure = m_ftp.failure();
            if (m_failure.reason == FailureReason::FolderMissing) {
                m_failure.detail = local;
            }
            return std::nullopt;
        }
        m_resolved[directory] = remote;
        return remote;
    }

    const TransferFailure& failure() const { return m_failure; }

private:
    // How the device spells name inside parent: the same name, or the one
    // entry that matches it in another letter case. The local spelling when
    // parent cannot be listed, for the directory change to decide.
    std::optional<QByteArray> Spelling(const QByteArray& parent, const QByteArray& name) {
        const QList<QByteArray>* names = Listing(parent);
        if (!names) {
            return m_failure ? std::nullopt : std::optional<QByteArray>(name);
        }
        std::vector<QByteArray> matches;
        for (const QByteArray& entry : *names) {
            if (entry == name) {
                return name;
            }
            if (entry.toUpper() == name.toUpper()) {
                matches.push_back(entry);
            }
        }
        return matches.size() == 1 ? std::optional<QByteArray>(matches.front()) : std::nullopt;
    }

    // A listing's names, and for entries with a blank also their last word,
    // which is the name where a server lists whole lines.
    static QList<QByteArray> Candidates(const FolderListing& listing) {
        QList<QByteArray> names;
        for (const ListedName& listed : listing.names) {
            names.append(listed.name);
            if (!listed.lastWord.isEmpty()) {
                names.append(listed.lastWord);
            }
        }
        return names;
    }

    // The entries of a folder, read once; nullptr when it cannot be listed
    // (with failure() set when the listing was too long).
    const QList<QByteArray>* Listing(const QByteArray& folder) {
        if (const auto known = m_listings.find(folder); known != m_listings.end()) {
            return &known->second;
        }
        if (!m_ftp.ChangeDirectory(folder)) {
            return nullptr;
        }
        const auto listing = m_ftp.ListNames();
        if (!listing) {
            if (m_ftp.failure().reason == FailureReason::TooLarge) {
                m_failure = m_ftp.failure();
            }
            return nullptr;
        }
        return &(m_listings[folder] = Candidates(ReadListing(*listing)));
    }

    FtpSession& m_ftp;
    std::map<QByteArray, QByteArray> m_resolved;  // the plan's spelling to the device's
    std::map<QByteArray, QList<QByteArray>> m_listings;
    TransferFailure m_failure;
};

// Whether deleting a listed file takes one that the plan sends: its whole
// name is sent, or only its last word is, and the whole name is no file of the
// folder (the server listed a whole line).
bool IsSentFile(FtpSession& ftp, const RemoteFile& file, const std::set<QByteArray>& sent) {
    if (sent.count(file.Path())) {
        return true;
    }
    if (file.fallback.isEmpty() || !sent.count(file.directory + file.fallback)) {
        return false;
    }
    const auto size = ftp.Command("SIZE " + file.Path());
    return size && !size->Positive();
}

bool DeletesOnlySentFiles(FtpSession& ftp, const DevicePlan& plan) {
    std::set<QByteArray> sent;
    for (const SentFile& file : plan.toSend) {
        sent.insert(file.remoteDirectory + file.remoteName);
    }
    for (const RemoteFile& file : plan.toDelete) {
        if (!IsSentFile(ftp, file, sent)) {
            return false;
        }
    }
    return true;
}

bool HoldsEveryFile(FtpSession& ftp, DevicePlan& plan) {
    ContentCheck check(ftp);
    bool same = true;
    for (size_t i = 0; same && i < plan.toSend.size(); ++i) {
        same = check.Same(plan.toSend[i]);
    }
    plan.comparedBy = check.Method();
    return same;
}

// With checkCurrent, finds whether the plan has anything to do.
void CheckCurrent(FtpSession& ftp, DevicePlan& plan, bool checkCurrent) {
    if (checkCurrent && !plan.failure && DeletesOnlySentFiles(ftp, plan) &&
        HoldsEveryFile(ftp, plan)) {
        plan.current = true;
        plan.toDelete.clear();
        plan.skipped.clear();
        plan.toSend.clear();
    }
}

}  // namespace

DevicePlan PlanDeviceFirmware(FtpSession& ftp, const FirmwarePlan& plan, bool checkCurrent) {
    DevicePlan device;
    FolderResolver folders(ftp);
    const auto fail = [&](const TransferFailure& why) {
        device.failure = why;
        device.toDelete.clear();
        device.skipped.clear();
        device.toSend.clear();
        return device;
    };
    if (!folders.Resolve("/RFA/")) {
        return fail(folders.failure());
    }
    std::vector<QByteArray> toClear;
    for (const QByteArray& folder : plan.foldersToClear) {
        const auto spelled = folders.Resolve(folder);
        if (!spelled) {
            return fail(folders.failure());
        }
        toClear.push_back(*spelled);
    }
    for (const SentFile& file : plan.files) {
        const auto spelled = folders.Resolve(file.remoteDirectory);
        if (!spelled) {
            return fail(folders.failure());
        }
        device.toSend.push_back({file.localPath, *spelled, file.remoteName, file.size});
    }
    for (const QByteArray& folder : toClear) {
        const auto clearing = ListFolderToClear(ftp, folder);
        if (!clearing) {
            return fail(ftp.failure());
        }
        device.toDelete.insert(device.toDelete.end(), clearing->toDelete.begin(),
                               clearing->toDelete.end());
        device.skipped.insert(device.skipped.end(), clearing->skipped.begin(),
                              clearing->skipped.end());
    }
    CheckCurrent(ftp, device, checkCurrent);
    return device;
}

DevicePlan PlanDeviceAddressBook(FtpSession& ftp, const QString& addressBook, bool checkCurrent) {
    DevicePlan device;
    if (!ftp.ChangeDirectory(kRemoteFolder)) {
        device.failure = ftp.failure();
        return device;
    }
    device.toSend.push_back(
        {addressBook, kRemoteFolder, kRemoteAddressBook, QFileInfo(addressBook).size()});
    CheckCurrent(ftp, device, checkCurrent);
    return device;
}

TransferResult CarryOut(FtpSession& ftp, const DevicePlan& plan, ProgressReport& progress,
                        const TransferHooks& hooks) {
    for (const RemoteFile& file : plan.toDelete) {
        if (ftp.currentDirectory() != file.directory && !ftp.ChangeDirectory(file.directory)) {
            hooks.Note(ftp.failure());
            return TransferFtpFailed;
        }
        const auto reply = DeleteListed(ftp, file);
        if (!reply) {
            hooks.Note(ftp.failure());
            return TransferFtpFailed;
        }
        NoteRefusedDeletion(reply, file, hooks);
    }
    return SendFiles(ftp, plan.toSend, progress, hooks);
}
