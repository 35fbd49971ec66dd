#include "run/ResumeReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "common/CommandFiles.h"
#include "common/CommandLine.h"
#include "output/Csv.h"

namespace {

[[noreturn]] void NotAReport(const QString& path, const QString& why) {
    throw CommandError{InputName(path) + " is not the report of an upgrade run: " + why};
}

std::vector<ReportedDevice> FromJson(const QString& path, const QByteArray& content) {
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(content, &error).object();
    if (error.error != QJsonParseError::NoError) {
        NotAReport(path, error.errorString());
    }
    if (document.value("command").toString("upgrade") != "upgrade") {
        NotAReport(path, "it is the report of a " + document["command"].toString() + " run");
    }
    std::vector<ReportedDevice> devices;
    for (const QJsonValue& value : document["devices"].toArray()) {
        const QJsonObject device = value.toObject();
        devices.push_back({device["row"].toInt(), device["address"].toString().toLocal8Bit(),
                           device["result"].toString().toLatin1()});
    }
    return devices;
}

std::vector<ReportedDevice> FromCsv(const QString& path, const QByteArray& content) {
    const QList<CsvRecord> rows = ParseCsv(content);
    if (rows.isEmpty()) {
        NotAReport(path, "it is empty");
    }
    std::map<QByteArray, qsizetype> column;
    const CsvRow& heading = rows.front().fields;
    for (qsizetype i = 0; i < heading.size(); ++i) {
        column[heading[i].trimmed().toLower()] = i;
    }
    for (const char* name : {"row", "address", "result"}) {
        if (!column.count(name)) {
            NotAReport(path, QString("it has no column ") + name);
        }
    }
    std::vector<ReportedDevice> devices;
    for (qsizetype line = 1; line < rows.size(); ++line) {
        const CsvRow& row = rows[line].fields;
        const auto cell = [&row, &column](const char* name) {
            const qsizetype at = column[name];
            return at < row.size() ? row[at] : QByteArray();
        };
        devices.push_back({cell("row").toInt(), cell("address"), cell("result").trimmed()});
    }
    return devices;
}

bool EndedWell(const QByteArray& result) { return result == "done" || result == "current"; }

}  // namespace

std::vector<ReportedDevice> ReadRunReport(const QString& path) {
    const QByteArray content = ReadInput(path);
    std::vector<ReportedDevice> devices =
        content.trimmed().startsWith('{') ? FromJson(path, content) : FromCsv(path, content);
    for (const ReportedDevice& device : devices) {
        if (device.row < 1 || device.result.isEmpty()) {
            NotAReport(path, "a device has no row number or no result");
        }
    }
    return devices;
}

std::vector<Device> ResumeDevices(const std::vector<Device>& devices,
                                  const std::vector<ReportedDevice>& report) {
    std::map<int, const ReportedDevice*> again;
    for (const ReportedDevice& reported : report) {
        if (!EndedWell(reported.result)) {
            again[reported.row] = &reported;
        }
    }
    std::map<int, const Device*> byRow;
    for (const Device& device : devices) {
        byRow[device.row] = &device;
    }
    std::vector<Device> resumed;
    QStringList changed;
    for (const auto& [row, reported] : again) {
        const auto found = byRow.find(row);
        if (found == byRow.end()) {
            changed << QStringLiteral("row %1 (%2) is not in the list")
                           .arg(row)
                           .arg(QString::fromLocal8Bit(reported->address));
        } else if (found->second->entry.ipAddress != reported->address) {
            changed << QStringLiteral("row %1 was %2 and is %3 now")
                           .arg(row)
                           .arg(QString::fromLocal8Bit(reported->address),
                                QString::fromLocal8Bit(found->second->entry.ipAddress));
        } else {
            resumed.push_back(*found->second);
        }
    }
    if (!changed.isEmpty()) {
        throw CommandError{"the list changed since the report: " + changed.join("; ")};
    }
    return resumed;
}
