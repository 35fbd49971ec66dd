#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "output/Outcome.h"
#include "output/Report.h"

struct git_repository;

// A backup folder kept as a git repository: every run that changes a device's
// address book makes one commit, so what changed on a device, and when, is in
// the repository's log.

// A repository that cannot be created, opened, read or written, or a folder
// that may not become one.
struct HistoryError {
    QString text;
};

// The name of the file a device's address book is backed up in: ADDRESS.cpe.
inline QByteArray BackupFileName(const QByteArray& address) { return address + ".cpe"; }

class BackupHistory {
public:
    // Opens the repository in folder, creating the folder and the repository
    // when the folder is new or empty. A folder with files that is not the top
    // of a repository is refused.
    explicit BackupHistory(const QString& folder);
    ~BackupHistory();
    BackupHistory(const BackupHistory&) = delete;
    BackupHistory& operator=(const BackupHistory&) = delete;

    // Takes the files of the devices a run backed up and commits them when any
    // differs from the last commit; the message names those devices and the
    // failed ones with their reasons. The files of failed devices stay as they were.
    HistoryCommit Record(const std::vector<DeviceOutcome>& results);

    // Removes the lock files (index.lock, refs/heads/BRANCH.lock, ...) that a
    // killed commit left, and answers their names. Only for a caller that
    // holds the folder's FileLock, under which no other run commits, and for
    // locks older than a git command takes, so that a git command run by hand
    // keeps its own.
    std::vector<QString> RemoveStaleLocks();

    // libgit2 stays initialised while any user of it lives.
    struct Library {
        Library();
        ~Library();
    };

private:
    Library m_library;
    QString m_folder;
    std::unique_ptr<git_repository, void (*)(git_repository*)> m_repository;
};

// A device's address book as the history in folder held it at a revision
// ("HEAD", "HEAD~1", a commit id, a tag, "master@{yesterday}").
QByteArray ReadFromHistory(const QString& folder, const QByteArray& address,
                           const QByteArray& revision);
