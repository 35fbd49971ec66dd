#pragma once

#include <QByteArray>
#include <functional>

// Why a device's transfer failed, as a small closed set. The windows show only
// the outcome; the command line reports the reason with its detail.
enum class FailureReason {
    None,
    NoAnswer,          // no echo reply to the probe
    ConnectFailed,     // the FTP connection was refused or timed out
    LoginRefused,      // user or password refused
    FolderMissing,     // detail: the remote folder
    PutRefused,        // detail: the remote file; replyCode: the server's reply
    GetRefused,        // detail: the remote file; replyCode: the server's reply
    Timeout,           // detail: the step that timed out
    ConnectionLost,    // the control connection went away part way
    LocalFile,         // detail: the local file that could not be read or written
    VerifyMismatch,    // detail: the remote file whose content differs
    NotAnAddressBook,  // detail: why a fetched file is not one; the earlier file stays
    TooLarge,          // detail: the listing or file that held more than the job takes
    DeviceTimeout,     // the device's overall time limit passed
    Aborted,           // the user or a signal stopped the run
    Halted,            // a run's emergency stop kept the device from starting
    LocalPort,         // this side found no local port or socket for a data connection
    DeleteRefused,     // detail: the remote file; replyCode: the server's reply. Never
                       // a device's failure: a refused deletion is passed over
    BadAddress,        // the device's address is not four decimal parts without leading zeros
    UnsafeLogin,       // detail: "user" or "password", which holds a control character
    ForeignData,       // detail: the address a data connection came from, not the device's
};

struct TransferFailure {
    FailureReason reason = FailureReason::None;
    QByteArray detail;
    int replyCode = 0;  // the FTP reply code where the server gave one

    explicit operator bool() const { return reason != FailureReason::None; }
};

// The reason's name in reports: "no-answer", "connect-failed", "login-refused",
// "folder-missing", "put-refused", "get-refused", "timeout", "connection-lost",
// "local-file", "verify-mismatch", "not-an-address-book", "too-large",
// "device-timeout", "aborted", "halted", "local-port", "delete-refused",
// "bad-address", "unsafe-login", "foreign-data"; "" for None.
const char* ReasonName(FailureReason reason);

// "put-refused /RFA/main.bin (reply 553)": the reason's name, its detail as
// `shown` writes it for the reader, and the reply code where the server gave one.
QByteArray DescribeFailure(const TransferFailure& failure,
                           const std::function<QByteArray(const QByteArray&)>& shown);
