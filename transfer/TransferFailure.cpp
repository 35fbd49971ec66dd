/*
 * Turns a TransferFailure into report text. ReasonName maps each FailureReason to a fixed name,
 * and DescribeFailure adds the detail, written out by the caller's shown function, and the
 * server's reply code.
 */
#include "transfer/TransferFailure.h"

const char* ReasonName(FailureReason reason) {
    switch (reason) {
        case FailureReason::None:
            return "";
        case FailureReason::NoAnswer:
            return "no-answer";
        case FailureReason::ConnectFailed:
            return "connect-failed";
        case FailureReason::LoginRefused:
            return "login-refused";
        case FailureReason::FolderMissing:
            return "folder-missing";
        case FailureReason::PutRefused:
            return "put-refused";
        case FailureReason::GetRefused:
            return "get-refused";
        case FailureReason::Timeout:
            return "timeout";
        case FailureReason::ConnectionLost:
            return "connection-lost";
        case FailureReason::LocalFile:
            return "local-file";
        case FailureReason::VerifyMismatch:
            return "verify-mismatch";
        case FailureReason::NotAnAddressBook:
            return "not-an-address-book";
        case FailureReason::TooLarge:
            return "too-large";
        case FailureReason::DeviceTimeout:
            return "device-timeout";
        case FailureReason::Aborted:
            return "aborted";
        case FailureReason::Halted:
            return "halted";
        case FailureReason::LocalPort:
            return "local-port";
        case FailureReason::DeleteRefused:
            return "delete-refused";
        case FailureReason::BadAddress:
            return "bad-address";
        case FailureReason::UnsafeLogin:
            return "unsafe-login";
        case FailureReason::ForeignData:
            return "foreign-data";
    }
    // Reached only for a value outside the enum, which gets the same empty name as None.
    return "";
}

QByteArray DescribeFailure(const TransferFailure& failure,
                           const std::function<QByteArray(const QByteArray&)>& shown) {
    // Each part is added only where it is present. PutRefused with detail "/RFA/main.bin" and code
    // 553 gives "put-refused /RFA/main.bin (reply 553)"; Timeout with no detail and code 0 gives
    // "timeout".
    QByteArray text = ReasonName(failure.reason);
    if (!failure.detail.isEmpty()) {
        text += " " + shown(failure.detail);
    }
    // Zero marks a failure without a server reply, so no code is shown.
    if (failure.replyCode != 0) {
        text += " (reply " + QByteArray::number(failure.replyCode) + ")";
    }
    return text;
}
