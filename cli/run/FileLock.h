#pragma once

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
    FileLock(const QString& path, Mode mode, double waitSeconds);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};
