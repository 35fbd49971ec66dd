#pragma once

#include <vector>

#include "DeviceList.h"
#include "TransferFailure.h"

// What became of one device, by its result name in every output.
enum class Outcome {
    Reachable,     // "reachable": a check's success
    NoAnswer,      // "unreachable"
    Done,          // "done"
    FtpFailed,     // "ftp-failed"
    VerifyFailed,  // "verify-failed"
    LocalError,    // "local-error": a local file could not be read or written
    Aborted,       // "aborted": stopped part way by Ctrl-C or SIGTERM
    NotReached,    // "not-reached": the run ended before the device's turn
};

const char* OutcomeName(Outcome outcome);

// Reachable and Done are successes.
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
};

// Every device of a run succeeded (true for none).
bool AllSucceeded(const std::vector<DeviceOutcome>& results);
