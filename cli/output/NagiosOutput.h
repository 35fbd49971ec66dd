#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "output/Outcome.h"

// check's result as a monitoring plugin of the Nagios conventions reports it:
// one status line with performance data, the unreachable devices on the lines
// below, and the exit status 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.

enum NagiosStatus { NagiosOk = 0, NagiosWarning = 1, NagiosCritical = 2, NagiosUnknown = 3 };

// Alerts when more than `value` devices, or `value` per cent of them, are unreachable.
struct NagiosThreshold {
    double value = 0;
    bool percent = false;
};

// "5" or "12.5%"; nothing for any other text.
std::optional<NagiosThreshold> ParseNagiosThreshold(const QByteArray& text);

// Without a warning threshold any unreachable device warns; without a critical
// one, only a check where no device answers is critical.
struct NagiosThresholds {
    std::optional<NagiosThreshold> warning;
    std::optional<NagiosThreshold> critical;
};

struct NagiosReport {
    NagiosStatus status;
    QByteArray text;  // ends with a line break
};

NagiosReport NagiosCheck(const std::vector<DeviceOutcome>& results,
                         const NagiosThresholds& thresholds);

// The report of a check that could not run.
NagiosReport NagiosFailure(const QByteArray& why);
