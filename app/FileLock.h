#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A lock not had in time, and who holds it: "process 1234 (varnelctl)" where
// the system tells, else "another process".
struct FileInUse {
    QString path;
    QString holder;
    QString text() const { return path + " is in use by " + holder; }
};

// An advisory lock on a device list or a backup history, held for the life of
// the object, that every varnelctl command takes before it reads (shared for
// reading, exclusive for editing and for runs that change devices) and the
// windows take before they save a list. A file that a save replaces is locked
// again under its new self; a file not yet there is locked through its folder
// until it is made (on POSIX systems; Windows locks no folders).
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Waits up to waitSeconds, and no longer once stopWaiting answers true.
    // Throws FileInUse when the lock is not had then. A file that cannot be
    // opened is not locked: reading it says why.
    // A shared lock on the file that $VARNEL_HELD_LIST names (as held() gives
    // it) is taken as had: the process that started this one holds the file
    // and waits for it, as a run waits for its --wave-gate command.
    FileLock(const QString& path, Mode mode, double waitSeconds,
             const std::function<bool()>& stopWaiting = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // What is locked, for $VARNEL_HELD_LIST in the environment of a command
    // the holder waits for; "" when nothing is.
    QByteArray held() const { return m_held; }

private:
    int m_fd = -1;
    void* m_holderNote = nullptr;  // Windows: the shared note naming this process
    QByteArray m_held;
};
