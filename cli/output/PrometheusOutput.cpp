#include "output/PrometheusOutput.h"

#include <QString>

namespace {

// A label value: UTF-8 with backslash, double quote and line feed escaped.
QByteArray LabelValue(const QByteArray& bytes) {
    QByteArray value;
    for (const char c : QString::fromLocal8Bit(bytes).toUtf8()) {
        if (c == '\\' || c == '"') {
            value += '\\';
            value += c;
        } else if (c == '\n') {
            value += "\\n";
        } else {
            value += c;
        }
    }
    return value;
}

QByteArray Family(const char* name, const char* help) {
    return QByteArray("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

QByteArray Sample(const char* name, const QByteArray& value) {
    return QByteArray(name) + " " + value + "\n";
}

}  // namespace

QByteArray PrometheusMetrics(const std::vector<DeviceOutcome>& results, double durationSeconds,
                             double timestampSeconds) {
    QByteArray text =
        Family("varnel_device_up", "Whether the device answered the ping (1) or not (0).");
    int reachable = 0;
    for (const DeviceOutcome& result : results) {
        const bool up = result.outcome == Outcome::Reachable;
        reachable += up ? 1 : 0;
        text += "varnel_device_up{address=\"" + LabelValue(result.device.entry.ipAddress) +
                "\",row=\"" + QByteArray::number(result.device.row) + "\"} " + (up ? "1" : "0") +
                "\n";
    }
    text += Family("varnel_devices", "Devices checked.") +
            Sample("varnel_devices", QByteArray::number(results.size())) +
            Family("varnel_devices_reachable", "Devices that answered the ping.") +
            Sample("varnel_devices_reachable", QByteArray::number(reachable)) +
            Family("varnel_check_duration_seconds", "How long the check took.") +
            Sample("varnel_check_duration_seconds", QByteArray::number(durationSeconds, 'f', 6)) +
            Family("varnel_check_timestamp_seconds", "When the check ended, in Unix time.") +
            Sample("varnel_check_timestamp_seconds", QByteArray::number(timestampSeconds, 'f', 3));
    return text;
}
