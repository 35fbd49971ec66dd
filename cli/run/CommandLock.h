#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "app/FileLock.h"

// The FileLock a command takes on its list or backup history: none for "-"
// (standard input), no more waiting once the run is interrupted, and a lock
// not had in time is a CommandError that names its holder.
class CommandLock {
public:
    CommandLock(const QString& path, FileLock::Mode mode, double waitSeconds);

    // As FileLock::held.
    QByteArray held() const { return m_lock ? m_lock->held() : QByteArray(); }

private:
    std::optional<FileLock> m_lock;
};
