#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "app/DottedAddress.h"
#include "transfer/FtpLimits.h"
#include "transfer/FtpReply.h"
#include "transfer/TransferFailure.h"

// Whether a name can be sent in an FTP command: commands are lines, so a name
// must not carry a line break or a NUL of its own.
bool IsSafeFtpName(const QByteArray& name);

// Whether text holds a byte below 0x20 or 0x7F: CR and LF end an FTP command,
// and the others have no place in one.
bool HasControlCharacter(const QByteArray& text);

// Why no session may be opened to host as user with password, or nothing: an
// address that the probe and the connection could read as different devices
// (BadAddress), or a user or password with a control character, which would
// end the command that carries it and start one of its own (UnsafeLogin).
TransferFailure SessionRefusal(const QByteArray& host, const QByteArray& user,
                               const QByteArray& password);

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

    // Refuses what SessionRefusal refuses before anything is sent.
    bool Connect();
    // An absolute remote directory ending in "/".
    bool ChangeDirectory(const QByteArray& directory);
    // Into the current directory; a remote file of that name is replaced.
    // bytesSent, where given, grows by what went to the device: the whole
    // file, or as much of it as was sent before the upload was cut or stopped.
    bool Put(const QString& localPath, const QByteArray& remoteName, qint64* bytesSent = nullptr);
    // A file of the current directory into memory. Its deadline comes from
    // expectedBytes; a file of more than maxBytes, or of more bytes than the
    // device said it would send, fails as TooLarge (of fewer, as GetRefused).
    // With digestOnly, the content only goes into that digest, and the answer is empty.
    std::optional<QByteArray> Fetch(const QByteArray& remoteName, qint64 expectedBytes,
                                    qint64 maxBytes, QCryptographicHash* digestOnly = nullptr);
    // The names in the current directory; nullopt when the listing fails, or
    // (as TooLarge) when it is longer than a device's folder can be.
    std::optional<QList<QByteArray>> ListNames();
    // Asks the device to delete a file of the current directory: its reply,
    // positive when the file is gone. A refusal keeps the connection; a name
    // that cannot be sent is passed over as a refusal (code 0). nullopt only
    // when the request itself could not be made.
    std::optional<FtpReply> Delete(const QByteArray& name);
    // The reply to a command the device answers on the control connection
    // (such as "XSHA256 /RFA/main.bin"); nullopt when the request could not
    // be made, or no reply came back. A refusal is a reply like any other.
    std::optional<FtpReply> Command(const QByteArray& line);
    // The device's FEAT lines, each trimmed, asked for once per session;
    // empty when it has none.
    const QList<QByteArray>& Features();

    const QByteArray& currentDirectory() const { return m_directory; }
    // Why the last operation failed; empty after one that succeeded.
    const TransferFailure& failure() const { return m_failure; }

    // For libcurl's callbacks.
    bool KeepGoing();
    bool MayOpenControlConnection();
    // Whether an active-mode data connection from peer comes from the device;
    // one from anywhere else is noted, and fails the operation as ForeignData.
    bool AcceptsDataFrom(const std::optional<Octets>& peer);

private:
    // What an operation does, for the failure it may end in.
    struct Step {
        const char* verb;                             // "login", "cwd", "put", ...
        QByteArray path;                              // the remote directory or file
        FailureReason refusal = FailureReason::None;  // what the server's "no" means
        qint64 bytes = 0;  // what it moves, as far as this side knows, for its deadline
    };

    void Prepare(const QByteArray& url);
    bool Perform(const Step& step);
    // Performs an operation with a data connection, which prepare sets up
    // afresh (Prepare and its options) for each try: listening on a port of
    // the block, or, where none of those tried is free, on one of the
    // system's choice.
    bool PerformWithData(const Step& step, const std::function<void()>& prepare);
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
    bool m_reopenRefused = false;             // the running operation found the connection gone
    std::optional<QByteArray> m_foreignPeer;  // a data connection the running operation refused
    bool m_loggedIn = false;
    std::optional<QList<QByteArray>> m_features;
    // The running operation's start, its deadline and whether it passed.
    std::chrono::steady_clock::time_point m_started;
    std::chrono::milliseconds m_deadline{0};
    bool m_deadlinePassed = false;
};
