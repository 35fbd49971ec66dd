#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "transfer/FtpLimits.h"
#include "transfer/TransferFailure.h"

// Starts the network layer once per process; false when it cannot be started.
bool NetworkStartup();

// Whether a name can be sent in an FTP command: commands are lines, so a name
// must not carry a line break or a NUL of its own.
bool IsSafeFtpName(const QByteArray& name);

// One FTP connection to one device, port 21, active mode, binary transfers.
// Every operation answers success or failure, and failure() tells why the last
// one failed. The connection is opened once and kept between operations; once
// it is lost, every later operation fails at once, for the reason it was lost,
// without logging in again.
class FtpSession {
public:
    // poll is called regularly while an operation runs; false aborts it.
    FtpSession(const QByteArray& host, const QByteArray& user, const QByteArray& password,
               std::function<bool()> poll = {});
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    bool Connect();
    // An absolute remote directory ending in "/".
    bool ChangeDirectory(const QByteArray& directory);
    // Into the current directory; a remote file of that name is replaced.
    bool Put(const QString& localPath, const QByteArray& remoteName, qint64* bytesSent = nullptr);
    // From the current directory; the local file is replaced only when all of it arrived.
    bool Get(const QByteArray& remoteName, const QString& localPath);
    // The names in the current directory; nullopt when the listing fails.
    std::optional<QList<QByteArray>> ListNames();
    // Asks the device to delete a file of the current directory. A refused
    // deletion is passed over and keeps the connection: false only when the
    // request itself could not be made.
    bool Delete(const QByteArray& name);
    std::optional<qint64> RemoteSize(const QByteArray& name);

    const QByteArray& currentDirectory() const { return m_directory; }
    // Why the last operation failed; empty after one that succeeded.
    const TransferFailure& failure() const { return m_failure; }

    // For libcurl's callbacks.
    bool KeepGoing(qint64 bytes);
    bool MayOpenControlConnection();

private:
    // What an operation does, for the failure it may end in.
    struct Step {
        const char* verb;                             // "login", "cwd", "put", ...
        QByteArray path;                              // the remote directory or file
        FailureReason refusal = FailureReason::None;  // what the server's "no" means
    };

    void Prepare(const QByteArray& url);
    bool Perform(const Step& step);
    static QByteArray Where(const Step& step);
    TransferFailure Classify(int code, const Step& step) const;
    bool Fail(FailureReason reason, const QByteArray& detail);
    QByteArray Url(const QByteArray& directory, const QByteArray& name = {}) const;

    void* m_curl;
    QByteArray m_host, m_user, m_password;
    QByteArray m_directory = "/";
    std::function<bool()> m_poll;
    TransferFailure m_failure;
    TransferFailure m_lastRequestFailure;  // of the last operation that reached the device
    bool m_controlOpened = false;
    bool m_reopenRefused = false;  // the running operation found the connection gone
    bool m_loggedIn = false;
    // The running operation's start and whether its deadline passed.
    std::chrono::steady_clock::time_point m_started;
    bool m_deadlinePassed = false;
};
