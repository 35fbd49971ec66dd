/*
 * Asks statfs for a folder's file-system type, and answers true only for the listed kernel pseudo
 * file systems.
 */
#include "app/SystemTraits.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <QFile>

bool OnKernelFileSystem(const QString& folder) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) {
        // A folder that cannot be examined, such as a missing one, counts as an ordinary folder.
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
