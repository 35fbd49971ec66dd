#pragma once

#include <optional>
#include <vector>

#include "transfer/RemoteListing.h"
#include "transfer/TransferFailure.h"
#include "transfer/TransferResult.h"
#include "upgrade/DeviceList.h"

// What became of one device, by its result name in every output.
enum class Outcome {
    Reachable,     // "reachable": a check's success
    NoAnswer,      // "unreachable"
    Done,          // "done"
    Current,       // "current": the device held what would be sent, so nothing was
    WouldUpgrade,  // "would-upgrade": a dry run found nothing in the way
    FtpFailed,     // "ftp-failed"
    VerifyFailed,  // "verify-failed"
    LocalError,    // "local-error": a local file could not be read or written
    Aborted,       // "aborted": stopped part way by Ctrl-C or SIGTERM
    NotReached,    // "not-reached": the run ended before the device's turn
};

const char* OutcomeName(Outcome outcome);

// Reachable, Done, Current and WouldUpgrade are successes.
bool Succeeded(Outcome outcome);
// True when the outcome may change on another attempt.
bool Retryable(Outcome outcome);

struct Device {
    int row = 0;  // as the windows number it, from 1
    DeviceEntry entry;
};

struct DeviceOutcome {
    Device device;
    Outcome outcome = Outcome::NotReached;
    TransferFailure failure;  // why the last attempt failed; none for a success
    int attempts = 0;
    double seconds = 0;
    qint64 bytesSent = 0;
    // The deletions and files the device refused in the last attempt, in order.
    std::vector<TransferFailure> refused;
    std::optional<double> rttMs;  // a check's ping round-trip time, when the device answered
    // A dry run's findings: the remote files the upgrade would delete, and
    // those it would send with their sizes; the listed entries it would pass
    // over as no file names.
    std::vector<RemoteFile> wouldDelete;
    std::vector<QByteArray> wouldSkip;
    std::vector<SentFile> wouldSend;
};

// Every device of a run succeeded (true for none).
bool AllSucceeded(const std::vector<DeviceOutcome>& results);
