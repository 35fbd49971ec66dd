#include "app/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace {

bool IsBelow(const QString& path, const QString& top) {
    return path == top || path.startsWith(top + '/');
}

#ifdef Q_OS_LINUX
bool OnKernelFileSystem(const QString& folder) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
            return true;
        default:
            return false;
    }
}
#else
bool OnKernelFileSystem(const QString&) { return false; }
#endif

}  // namespace

bool IsPseudoFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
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

QString DialogStartFolder(const QString& wanted) {
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir() && !IsPseudoFolder(wanted)) {
        return wanted;
    }
    return DesktopFolder();
}
