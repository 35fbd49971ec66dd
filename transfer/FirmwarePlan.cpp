#include "transfer/FirmwarePlan.h"

#include <filesystem>
#include <functional>

#include "transfer/LocalPath.h"

namespace fs = std::filesystem;

namespace firmware {
namespace {

const QByteArray kRemoteRoot = "/RFA/";

// Calls visit for every entry of a folder in the order the file system lists
// them; "." and ".." never appear. Errors end the listing of that folder.
void ForEachEntry(const fs::path& folder,
                  const std::function<void(const fs::directory_entry&)>& visit) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        visit(*it);
    }
}

// What the walk does with an entry, links not followed: folders are entered,
// regular files sent, links noted and passed over, and anything else (a named
// pipe, a device, a socket) passed over, since reading it could wait for ever.
enum class EntryKind { Folder, File, Link, Other };

EntryKind KindOf(const fs::directory_entry& entry, qint64* size = nullptr) {
    std::error_code error;
    const fs::file_status status = entry.symlink_status(error);
    if (error) {
        return EntryKind::Other;
    }
    if (fs::is_symlink(status)) {
        return EntryKind::Link;
    }
    if (fs::is_directory(status)) {
        return EntryKind::Folder;
    }
    if (!fs::is_regular_file(status)) {
        return EntryKind::Other;
    }
    if (size) {
        const auto bytes = entry.file_size(error);
        *size = error ? 0 : static_cast<qint64>(bytes);
    }
    return EntryKind::File;
}

struct Walk {
    FirmwarePlan& plan;

    // remoteDirectory is the folder's place below /RFA, ending in "/".
    void Folder(const fs::path& folder, const QByteArray& remoteDirectory) {
        ForEachEntry(folder, [&](const fs::directory_entry& entry) {
            qint64 size = 0;
            switch (KindOf(entry, &size)) {
                case EntryKind::Folder:
                    Folder(entry.path(), remoteDirectory + NameOf(entry.path()) + '/');
                    break;
                case EntryKind::File:
                    plan.files.push_back(
                        {LocalName(entry.path()), remoteDirectory, NameOf(entry.path()), size});
                    plan.bytes += size;
                    break;
                case EntryKind::Link:
                    plan.linksPassed.push_back(LocalName(entry.path()));
                    break;
                case EntryKind::Other:
                    break;
            }
        });
    }
};

}  // namespace

Subfolders CheckSubfolders(const QString& folder) {
    Subfolders found;
    ForEachEntry(LocalPath(folder), [&](const fs::directory_entry& entry) {
        if (KindOf(entry) != EntryKind::Folder) {
            return;
        }
        const QByteArray name = NameOf(entry.path()).toUpper();
        found.doc |= name == "DOC";
        found.images |= name == "IMAGES";
    });
    return found;
}

}  // namespace firmware

FirmwarePlan PlanFirmware(const QString& firmwareFolder) {
    using namespace firmware;
    FirmwarePlan plan;
    const Subfolders subfolders = CheckSubfolders(firmwareFolder);
    if (subfolders.doc) {
        plan.foldersToClear.push_back("/RFA/Doc/");
    }
    if (subfolders.images) {
        plan.foldersToClear.push_back("/RFA/Images/");
    }
    Walk{plan}.Folder(LocalPath(firmwareFolder), kRemoteRoot);
    return plan;
}

bool IsFileSystemRoot(const QString& folder) {
    std::error_code error;
    const fs::path real = fs::canonical(LocalPath(folder), error);
    return !error && IsVolumeRoot(real);
}

QString FirmwareFolderRefusal(const QString& firmwareFolder, const FirmwarePlan& plan) {
    if (IsFileSystemRoot(firmwareFolder)) {
        return firmwareFolder + " is the root of a file system";
    }
    if (plan.files.size() > kMaxFirmwareFiles) {
        return QStringLiteral("%1 holds more than %2 files")
            .arg(firmwareFolder)
            .arg(kMaxFirmwareFiles);
    }
    if (plan.bytes > kMaxFirmwareBytes) {
        return QStringLiteral("%1 holds more than %2 bytes")
            .arg(firmwareFolder)
            .arg(kMaxFirmwareBytes);
    }
    return {};
}
