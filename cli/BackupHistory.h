#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct git_repository;

// A backup folder kept as a git repository: every run that changes a device's
// address book makes one commit, so what changed on a device, and when, is in
// the repository's log.

// A repository that cannot be created, opened, read or written, or a folder
// that may not become one.
struct HistoryError {
    QString text;
};

// A device the run did not reach, named in the commit message.
struct BackupFailure {
    QByteArray address;
    QByteArray result;  // "ftp-failed", "unreachable", ...
    QByteArray reason;  // "login-refused", ... or empty
    QByteArray detail;  // the file or folder the reason names, or empty
};

struct BackupCommit {
    QByteArray commit;                // the new commit's id; empty when nothing changed
    std::vector<QByteArray> changed;  // addresses whose book differs from the last commit
};

class BackupHistory {
public:
    // Opens the repository in folder, creating the folder and the repository
    // when the folder is new or empty. A folder with files that is not the top
    // of a repository is refused.
    explicit BackupHistory(const QString& folder);
    ~BackupHistory();
    BackupHistory(const BackupHistory&) = delete;
    BackupHistory& operator=(const BackupHistory&) = delete;

    // The file a device's address book is kept in: ADDRESS.cpe in the folder.
    QString FilePath(const QByteArray& address) const;

    // Takes the files of the devices reached in this run and commits them when
    // any differs from the last commit; the message names those devices and the
    // failed ones. The files of devices not reached stay as they were.
    BackupCommit Record(const std::vector<QByteArray>& reached,
                        const std::vector<BackupFailure>& failed);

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
