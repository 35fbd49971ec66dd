#pragma once

#include <QByteArray>
#include <limits>
#include <optional>

// A threshold range in the form of the monitoring plugin guidelines: "200"
// alerts outside 0 to 200, "10:" below 10, "~:200" above 200, "10:200"
// outside 10 to 200, and "@10:200" inside it.
struct NagiosRange {
    double low = 0;
    double high = std::numeric_limits<double>::infinity();
    bool inside = false;  // "@": alert inside the range rather than outside
    QByteArray text;      // as given, for the performance data

    bool Alerts(double value) const {
        const bool within = value >= low && value <= high;
        return inside ? within : !within;
    }
};

// Nothing for text that is not such a range, or whose start lies above its end.
std::optional<NagiosRange> ParseNagiosRange(const QByteArray& text);
