#pragma once

#include <QByteArray>
#include <QString>

// An advisory lock on a device list or a backup history, held for the life of
// the object, that every varnelctl command takes before it reads: shared for
// reading, exclusive for editing and for runs that change devices. A file that
// a save replaces is locked again under its new self; a file not yet there is
// locked through its folder until it is made. "-" (standard input) takes none.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Waits up to waitSeconds (and no longer once the run is interrupted).
    // Throws CommandError when the lock is not had then, naming the process
    // that holds it where the system tells.
    // A shared lock on the file that $VARNEL_HELD_LIST names (as held() gives
    // it) is taken as had: the process that started this one holds the file
    // and waits for it, as a run waits for its --wave-gate command.
    FileLock(const QString& path, Mode mode, double waitSeconds);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // What is locked, for $VARNEL_HELD_LIST in the environment of a command
    // the holder waits for; "" when nothing is.
    QByteArray held() const { return m_held; }

private:
    int m_fd = -1;
    QByteArray m_held;
};
