// FileLock by flock(2); the holder is found in /proc/locks.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <thread>

#include "app/FileIdentityPosix.h"
#include "app/FileIoPosix.h"
#include "app/FileLock.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "process 1234 (varnelctl)" for a flock on the file, or "another process".
QString Holder(const struct stat& locked) {
    QFile locks("/proc/locks");
    if (locks.open(QIODevice::ReadOnly)) {
        // 1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF
        const QByteArray inode = ':' + QByteArray::number(static_cast<qulonglong>(locked.st_ino));
        for (const QByteArray& line : locks.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() > 5 && words[1] == "FLOCK" && words[5].endsWith(inode)) {
                QFile comm("/proc/" + QString::fromLatin1(words[4]) + "/comm");
                const QByteArray name =
                    comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
                return "process " + QString::fromLatin1(words[4]) +
                       (name.isEmpty() ? QString() : " (" + QString::fromLocal8Bit(name) + ")");
            }
        }
    }
    return QStringLiteral("another process");
}

}  // namespace

FileLock::FileLock(const QString& path, Mode mode, double waitSeconds,
                   const std::function<bool()>& stopWaiting) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(waitSeconds));
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
        const bool exists = ::access(name.constData(), F_OK) == 0;
        // Only a regular file or a folder (a backup history) is opened: opening
        // a device can have an effect.
        m_fd = exists ? OpenRegularForReading(name) : -1;
        if (m_fd < 0 && (!exists || errno == EISDIR)) {
            m_fd = ::open(exists ? name.constData() : folder.constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_fd < 0) {
            return;  // what cannot be opened cannot be read either: the read says why
        }
        struct stat locked {};
        ::fstat(m_fd, &locked);
        if (exists && mode == Mode::Shared && qgetenv("VARNEL_HELD_LIST") == StatIdentity(locked)) {
            return;  // held for this process by the one that started it
        }
        if (::flock(m_fd, operation) == 0) {
            // The lock holds only if the name still leads to what was locked:
            // a save that came first may have put a new file in its place.
            struct stat now {};
            const bool current = exists
                                     ? ::stat(name.constData(), &now) == 0 && SameFile(now, locked)
                                     : ::access(name.constData(), F_OK) != 0;
            if (current) {
                m_held = StatIdentity(locked);
                return;
            }
        } else if (std::chrono::steady_clock::now() >= until || (stopWaiting && stopWaiting())) {
            const QString holder = Holder(locked);
            ::close(m_fd);
            m_fd = -1;
            throw FileInUse{path, holder};
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}
