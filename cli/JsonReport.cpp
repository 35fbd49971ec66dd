// The JSON documents of every command; doc/machine-output.md describes them.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "Report.h"

namespace {

// Device bytes are read as local 8-bit text so that they can sit in JSON strings.
QString Text(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

QJsonObject DeviceJson(const DeviceOutcome& result) {
    // bytes_sent goes in as a double because a QJsonValue holds its numbers as doubles. Counts
    // above 2^53 would lose precision.
    return {{"row", result.device.row},
            {"address", Text(result.device.entry.ipAddress)},
            {"result", OutcomeName(result.outcome)},
            {"reason", ReasonName(result.failure.reason)},
            {"detail", Text(result.failure.detail)},
            {"reply_code", result.failure.replyCode},
            {"attempts", result.attempts},
            {"seconds", result.seconds},
            {"bytes_sent", static_cast<double>(result.bytesSent)}};
}

}  // namespace

QByteArray RunJson(const RunResults& run) {
    QJsonArray devices;
    // The tally holds only the outcomes that occurred, keyed by result name. For example, two done
    // and one unreachable give {"done": 2, "unreachable": 1}.
    std::map<QString, int> tally;
    for (const DeviceOutcome& result : run.devices) {
        devices.append(DeviceJson(result));
        ++tally[OutcomeName(result.outcome)];
    }
    QJsonObject summary;
    for (const auto& [name, count] : tally) {
        summary[name] = count;
    }
    const QJsonObject document{{"version", kOutputVersion},
                               {"command", run.command},
                               {"devices", devices},
                               {"summary", summary},
                               {"succeeded", AllSucceeded(run.devices)},
                               {"halted", ""}};
    return QJsonDocument(document).toJson();
}

QByteArray DeviceListJson(const std::vector<Device>& devices) {
    QJsonArray rows;
    for (const Device& device : devices) {
        rows.append(QJsonObject{{"row", device.row},
                                {"address", Text(device.entry.ipAddress)},
                                {"user", Text(device.entry.userId)}});
    }
    // The list document carries the output version and, for each device, its row, address and
    // user. No password is written.
    return QJsonDocument(QJsonObject{{"version", kOutputVersion}, {"devices", rows}}).toJson();
}
