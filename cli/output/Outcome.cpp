/*
 * Maps each Outcome to the result name the outputs print, and sorts outcomes into successes and
 * those that may change on another attempt.
 */
#include "output/Outcome.h"

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Reachable:
            return "reachable";
        case Outcome::NoAnswer:
            return "unreachable";
        case Outcome::Done:
            return "done";
        case Outcome::Current:
            return "current";
        case Outcome::WouldUpgrade:
            return "would-upgrade";
        case Outcome::FtpFailed:
            return "ftp-failed";
        case Outcome::VerifyFailed:
            return "verify-failed";
        case Outcome::LocalError:
            return "local-error";
        case Outcome::Aborted:
            return "aborted";
        case Outcome::NotReached:
            return "not-reached";
    }
    // Reached only for a value outside the enumerators, since every enumerator returns inside the
    // switch.
    return "unknown";
}

bool Succeeded(Outcome outcome) {
    return outcome == Outcome::Done || outcome == Outcome::Reachable ||
           outcome == Outcome::Current || outcome == Outcome::WouldUpgrade;
}

// A device that did not answer, or whose transfer or verification failed, may do otherwise next
// time; a local error, an abort or a device never reached does not count.
bool Retryable(Outcome outcome) {
    return outcome == Outcome::FtpFailed || outcome == Outcome::NoAnswer ||
           outcome == Outcome::VerifyFailed;
}

bool AllSucceeded(const std::vector<DeviceOutcome>& results) {
    for (const DeviceOutcome& result : results) {
        if (!Succeeded(result.outcome)) {
            return false;
        }
    }
    // An empty run has no failure, so it counts as all succeeded.
    return true;
}
