/*
 * Takes the lock on a command's file; for a standard stream, m_lock stays empty and held() gives
 * nothing.
 */
#include "run/CommandLock.h"

#include "common/CommandFiles.h"
#include "common/CommandLine.h"
#include "run/Interrupt.h"

CommandLock::CommandLock(const QString& path, FileLock::Mode mode, double waitSeconds) {
    if (IsStandardStream(path)) {
        return;
    }
    try {
        m_lock.emplace(path, mode, waitSeconds, Interrupted);
    } catch (const FileInUse& e) {
        // The --wait-lock hint is added only when no wait was asked for.
        throw CommandError{e.text() +
                           (waitSeconds > 0 ? QString() : "; --wait-lock SECONDS waits for it")};
    }
}
