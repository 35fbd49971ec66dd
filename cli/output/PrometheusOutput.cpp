/*
 * Renders a check's results as Prometheus text-format gauges. PrometheusMetrics writes an up gauge
 * per device, then round-trip times when any device has one, then four run-wide gauges. Family
 * writes each gauge's HELP and TYPE header and Sample writes one line, while LabelSet and
 * LabelValue build the braces and escaped values. IsMetricLabelName vets the names of extra labels
 * that every sample carries.
 */
#include "output/PrometheusOutput.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include "app/FieldBytes.h"

namespace {

// A label value: UTF-8 with backslash, double quote and line feed escaped.
QByteArray LabelValue(const QByteArray& bytes) {
    QByteArray value;
    // The bytes as ShownText renders them, encoded as UTF-8 and then escaped byte by byte, so a
    // quote becomes a backslash and a quote.
    for (const char c : ShownText(bytes).toUtf8()) {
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

// {a="1",b="2"}, or nothing without labels.
QByteArray LabelSet(const MetricLabels& labels) {
    if (labels.empty()) {
        return {};
    }
    QList<QByteArray> pairs;
    for (const auto& [name, value] : labels) {
        pairs << name + "=\"" + LabelValue(value) + "\"";
    }
    return "{" + pairs.join(',') + "}";
}

QByteArray Sample(const char* name, const MetricLabels& labels, const QByteArray& value) {
    return QByteArray(name) + LabelSet(labels) + " " + value + "\n";
}

}  // namespace

// Names must match the format's label-name pattern, must not use the "__" prefix the format keeps
// for itself, and must not be address or row, which each device sample already carries, so no
// sample gets a label twice.
bool IsMetricLabelName(const QByteArray& name) {
    static const QRegularExpression valid("^[a-zA-Z_][a-zA-Z0-9_]*$");
    return valid.match(QString::fromLatin1(name)).hasMatch() && !name.startsWith("__") &&
           name != "address" && name != "row";
}

QByteArray PrometheusMetrics(const std::vector<DeviceOutcome>& results, double durationSeconds,
                             double timestampSeconds, const MetricLabels& labels) {
    QByteArray text =
        Family("varnel_device_up", "Whether the device answered the ping (1) or not (0).");
    QByteArray rtts;
    int reachable = 0;
    for (const DeviceOutcome& result : results) {
        const bool up = result.outcome == Outcome::Reachable;
        reachable += up ? 1 : 0;
        // Each device's samples carry its address and row first, then the run's labels.
        MetricLabels device{{"address", result.device.entry.ipAddress},
                            {"row", QByteArray::number(result.device.row)}};
        device.insert(device.end(), labels.begin(), labels.end());
        text += Sample("varnel_device_up", device, up ? "1" : "0");
        // Collected separately so that all round-trip samples follow one HELP and TYPE header;
        // 12.5 ms is written as 0.012500.
        if (result.rttMs) {
            rtts += Sample("varnel_device_rtt_seconds", device,
                           QByteArray::number(*result.rttMs / 1000, 'f', 6));
        }
    }
    if (!rtts.isEmpty()) {
        text += Family("varnel_device_rtt_seconds", "The ping's round-trip time.") + rtts;
    }
    // The run-wide gauges carry only the run's labels, not the per-device ones.
    text += Family("varnel_devices", "Devices checked.") +
            Sample("varnel_devices", labels, QByteArray::number(results.size())) +
            Family("varnel_devices_reachable", "Devices that answered the ping.") +
            Sample("varnel_devices_reachable", labels, QByteArray::number(reachable)) +
            Family("varnel_check_duration_seconds", "How long the check took.") +
            Sample("varnel_check_duration_seconds", labels,
                   QByteArray::number(durationSeconds, 'f', 6)) +
            Family("varnel_check_timestamp_seconds", "When the check ended, in Unix time.") +
            Sample("varnel_check_timestamp_seconds", labels,
                   QByteArray::number(timestampSeconds, 'f', 3));
    return text;
}
