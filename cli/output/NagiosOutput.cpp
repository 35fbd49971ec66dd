/*
 * Turns a check run into a Nagios plugin report: a status line with performance data, then a line
 * per unreachable device. NagiosCheck counts outcomes, converts the warning and critical
 * thresholds into device counts with Devices, and picks the worst level the unreachable count
 * exceeds. NagiosFailure answers UNKNOWN for a run it cannot judge.
 */
#include "output/NagiosOutput.h"

#include "common/TerminalText.h"

#include <algorithm>
#include <cctype>

namespace {

// The array is indexed by a NagiosStatus value, so its order must follow that enum's values.
const char* const kStatusNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// The threshold as a number of devices out of total.
double Devices(const NagiosThreshold& threshold, int total) {
    // A percentage may give a fraction: 10% of 25 devices is 2.5.
    return threshold.percent ? threshold.value * total / 100 : threshold.value;
}

QByteArray Number(double value) { return QByteArray::number(value, 'g', 6); }

QByteArray Line(NagiosStatus status, const QByteArray& text) {
    return QByteArray("VARNEL ") + kStatusNames[status] + " - " + text + "\n";
}

}  // namespace

std::optional<NagiosThreshold> ParseNagiosThreshold(const QByteArray& text) {
    bool ok = false;
    if (!text.endsWith('%')) {
        const uint count = text.toUInt(&ok);
        return ok ? std::optional(NagiosThreshold{static_cast<double>(count), false})
                  : std::nullopt;
    }
    const QByteArray number = text.chopped(1);
    const double percent = number.toDouble(&ok);
    const bool plain = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](char c) {
        return c == '.' || std::isdigit(static_cast<unsigned char>(c));
    });
    return ok && plain && percent <= 100 ? std::optional(NagiosThreshold{percent, true})
                                         : std::nullopt;
}

NagiosReport NagiosCheck(const std::vector<DeviceOutcome>& results,
                         const NagiosThresholds& thresholds) {
    const int total = static_cast<int>(results.size());
    if (total == 0) {
        return NagiosFailure("no devices to check");
    }
    int reachable = 0;
    QByteArray unreachableLines;
    for (const DeviceOutcome& result : results) {
        if (result.outcome == Outcome::Reachable) {
            ++reachable;
        } else if (result.outcome == Outcome::NoAnswer) {
            unreachableLines += EscapeControls(result.device.entry.ipAddress) +
                                " unreachable (row " + QByteArray::number(result.device.row) +
                                ")\n";
        } else {
            // Any outcome other than Reachable or NoAnswer makes the whole report UNKNOWN.
            return NagiosFailure("the check was interrupted");
        }
    }
    const int unreachable = total - reachable;
    const double warning = thresholds.warning ? Devices(*thresholds.warning, total) : 0;
    // Without thresholds, any unreachable device warns and only all of them unreachable is
    // critical. With 4 devices and 1 unreachable, 1 > 0 holds but 1 > 3 does not, so the result is
    // WARNING.
    const double critical = thresholds.critical ? Devices(*thresholds.critical, total) : total - 1;
    const NagiosStatus status = unreachable > critical  ? NagiosCritical
                                : unreachable > warning ? NagiosWarning
                                                        : NagiosOk;
    const QByteArray all = QByteArray::number(total);
    // The performance data is label=value;warn;crit;min;max, and reachable carries no thresholds.
    const QByteArray text = QByteArray::number(reachable) + "/" + all +
                            " reachable | reachable=" + QByteArray::number(reachable) + ";;;0;" +
                            all + " unreachable=" + QByteArray::number(unreachable) + ";" +
                            Number(warning) + ";" + Number(critical) + ";0;" + all;
    return {status, Line(status, text) + unreachableLines};
}

NagiosReport NagiosFailure(const QByteArray& why) {
    return {NagiosUnknown, Line(NagiosUnknown, EscapeControls(why))};
}
