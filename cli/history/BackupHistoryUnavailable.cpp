// Backup histories in a build without libgit2 (the Windows build): every use
// of one says so, before any device is reached.

#include "history/BackupHistory.h"

namespace {

[[noreturn]] void Unavailable() {
    throw HistoryError{"backup histories (--git, --history) are not in this build of varnelctl: "
                       "it was made without libgit2"};
}

}  // namespace

BackupHistory::Library::Library() = default;
BackupHistory::Library::~Library() = default;

BackupHistory::BackupHistory(const QString& folder)
    : m_folder(folder), m_repository(nullptr, [](git_repository*) {}) {
    Unavailable();
}

BackupHistory::~BackupHistory() = default;

HistoryCommit BackupHistory::Record(const std::vector<DeviceOutcome>&) { Unavailable(); }

std::vector<QString> BackupHistory::RemoveStaleLocks() { Unavailable(); }

QByteArray ReadFromHistory(const QString&, const QByteArray&, const QByteArray&) { Unavailable(); }
