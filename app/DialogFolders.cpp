/*
 * Keeps the last folder for each file kind in a static array shared by all windows for the life of
 * the process. Start folders skip missing folders and kernel pseudo file systems, falling back to
 * the desktop and then home.
 */
#include "app/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/SystemTraits.h"

namespace {

bool IsBelow(const QString& path, const QString& top) {
    // The slash is required, so /procfs is not taken as below /proc.
    return path == top || path.startsWith(top + '/');
}

}  // namespace

bool IsPseudoFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A path that does not exist has an empty canonical form and is only cleaned.
    const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    for (const char* top : {"/proc", "/sys", "/dev"}) {
        if (IsBelow(path, top)) {
            return true;
        }
    }
    return OnKernelFileSystem(path);
}

QString DesktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir() && !IsPseudoFolder(desktop)) {
        return desktop;
    }
    return QDir::homePath();
}

namespace {

QString& Remembered(FileKind kind) {
    // One slot for each FileKind value, indexed by its number.
    static QString folders[3];
    return folders[static_cast<int>(kind)];
}

}  // namespace

QString LastFolder(FileKind kind) { return Remembered(kind); }

void RememberFolderOf(FileKind kind, const QString& path) {
    // Keeps the parent of path, for example /a/b/../c/x.cpe gives /a/c. For a chosen folder such
    // as /a/fw, this stores /a.
    Remembered(kind) = QFileInfo(QDir::cleanPath(path)).absolutePath();
}

QString DialogStartFolder(const QString& wanted) {
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir() && !IsPseudoFolder(wanted)) {
        return wanted;
    }
    return DesktopFolder();
}
