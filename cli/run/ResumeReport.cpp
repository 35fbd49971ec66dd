/*
 * Reads an earlier upgrade run's record and picks the devices to work on again. ReadRunRecord
 * tells a journal of JSON lines from a JSON report starting with '{' and from CSV. It turns any of
 * them into ReportedDevice rows, checks command, kind and version against the resuming run, and
 * rejects rows lacking a row number or a result. ResumeDevices then matches those rows to the
 * current list by row and address, and keeps the devices that did not end done or current.
 */
#include "run/ResumeReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "app/FileIdentity.h"
#include "common/CommandFiles.h"
#include "common/CommandLine.h"
#include "output/Csv.h"
#include "output/Report.h"

namespace {

[[noreturn]] void NotAReport(const QString& path, const QString& why) {
    throw CommandError{InputName(path) + " is not the report of an upgrade run: " + why};
}

// The command, the kind and the version must be the resuming run's own.
void CheckOrigin(const QString& path, const QString& command, const QString& kind,
                 const QJsonValue& version, const ResumingRun& run) {
    if (command != "upgrade") {
        NotAReport(path, command.isEmpty() ? QStringLiteral("it names no command")
                                           : "it is the report of a " + command + " run");
    }
    if (kind != run.kind) {
        NotAReport(path,
                   "it is of " +
                       (kind.isEmpty() ? QStringLiteral("no kind") : "a " + kind + " upgrade") +
                       ", not of a " + run.kind + " one");
    }
    // An absent version passes; a present one other than kOutputVersion fails, and so does a
    // non-integer such as 2.5, which toInt turns into -1.
    if (!version.isUndefined() && version.toInt(-1) != kOutputVersion) {
        NotAReport(path, "its version " + QString::number(version.toDouble()) + " is unknown");
    }
}

ReportedDevice FromObject(const QJsonObject& device) {
    return {device["row"].toInt(), device["address"].toString().toLocal8Bit(),
            device["result"].toString().toLatin1()};
}

RunRecord FromJson(const QString& path, const QByteArray& content, const ResumingRun& run) {
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(content, &error).object();
    // A valid document that is an array yields an empty object here, so it fails below for having
    // no version.
    if (error.error != QJsonParseError::NoError) {
        NotAReport(path, error.errorString());
    }
    if (document["version"].isUndefined()) {
        NotAReport(path, "it has no version");
    }
    CheckOrigin(path, document["command"].toString(), document["kind"].toString(),
                document["version"], run);
    RunRecord record;
    for (const QJsonValue& value : document["devices"].toArray()) {
        record.devices.push_back(FromObject(value.toObject()));
    }
    return record;
}

// Whether a journal line is of the run's list; identities found by path are
// kept in seen.
bool OfThisList(const QJsonObject& line, const ResumingRun& run,
                std::map<QString, QByteArray>& seen) {
    const QString list = line["list"].toString();
    // The path in the same words is the cheapest match, and the only one when the run reads
    // standard input, whose listId is empty.
    if (list == run.list) {
        return true;
    }
    if (run.listId.isEmpty()) {
        return false;
    }
    if (line["list_id"].toString().toLatin1() == run.listId) {
        return true;
    }
    const auto [known, added] = seen.try_emplace(list);
    if (added) {
        known->second = FileIdentity(list);
    }
    return known->second == run.listId;
}

// A journal's lines of other lists are of other runs. A last line that a
// power cut cut short is no device's record.
RunRecord FromJournal(const QString& path, const QByteArray& content, const ResumingRun& run) {
    // Trimming drops the final newline, so the last element is a real line and not an empty
    // fragment.
    const QList<QByteArray> lines = content.trimmed().split('\n');
    std::map<QString, QByteArray> seen;  // the identity of each list path named
    std::map<int, ReportedDevice> last;
    QStringList otherDigests;  // of this list's lines for other firmware or books
    for (qsizetype at = 0; at < lines.size(); ++at) {
        QJsonParseError error;
        const QJsonObject line = QJsonDocument::fromJson(lines[at], &error).object();
        if (error.error != QJsonParseError::NoError) {
            // An unparsable last line is taken as a write cut short and dropped; at > 0 keeps a
            // one-line journal that does not parse from passing as empty. Any other bad line
            // rejects the file.
            if (at + 1 == lines.size() && at > 0) {
                break;
            }
            NotAReport(path, QStringLiteral("line %1: %2").arg(at + 1).arg(error.errorString()));
        }
        if (!OfThisList(line, run, seen)) {
            continue;
        }
        CheckOrigin(path, line["command"].toString(), line["kind"].toString(), line["version"],
                    run);
        // Lines for another digest are skipped but remembered, so a journal holding only those is
        // told apart from one holding no lines for the list.
        if (const QString digest = line["digest"].toString(); digest != run.digest) {
            if (!otherDigests.contains(digest)) {
                otherDigests << digest;
            }
            continue;
        }
        const ReportedDevice device = FromObject(line);
        // A later line for the same row replaces an earlier one, so a device tried again counts by
        // its latest result; the map also puts the rows in order.
        last[device.row] = device;
    }
    // A journal with no lines for this list passes, and its empty record makes ResumeDevices rerun
    // every device.
    if (last.empty() && !otherDigests.isEmpty()) {
        NotAReport(path, "its lines for this list sent " + otherDigests.join(", ") + ", not " +
                             run.digest + ": another firmware or address book");
    }
    RunRecord record{true, {}};
    for (const auto& [row, device] : last) {
        record.devices.push_back(device);
    }
    return record;
}

RunRecord FromCsv(const QString& path, const QByteArray& content, const ResumingRun& run) {
    const QList<CsvRecord> rows = ParseCsv(content);
    if (rows.isEmpty()) {
        NotAReport(path, "it is empty");
    }
    std::map<QByteArray, qsizetype> column;
    const CsvRow& heading = rows.front().fields;
    for (qsizetype i = 0; i < heading.size(); ++i) {
        // Headings are matched trimmed and in lower case, so "Row " and "ROW" both find the row
        // column; a repeated heading keeps its last position.
        column[heading[i].trimmed().toLower()] = i;
    }
    for (const char* name : {"row", "address", "result", "command", "kind"}) {
        if (!column.count(name)) {
            NotAReport(path, QString("it has no column ") + name);
        }
    }
    RunRecord record;
    for (qsizetype line = 1; line < rows.size(); ++line) {
        const CsvRow& row = rows[line].fields;
        const auto cell = [&row, &column](const char* name) {
            // Every name asked for was checked above, so column[name] inserts nothing; a short row
            // gives an empty cell instead of reading past its end.
            const qsizetype at = column[name];
            return at < row.size() ? row[at].trimmed() : QByteArray();
        };
        CheckOrigin(path, QString::fromLatin1(cell("command")), QString::fromLatin1(cell("kind")),
                    QJsonValue(QJsonValue::Undefined), run);
        record.devices.push_back({cell("row").toInt(), cell("address"), cell("result")});
    }
    return record;
}

// A journal is JSON lines, each a device; a report is one JSON document that
// holds them all, or CSV.
bool IsJournal(const QByteArray& content) {
    QJsonParseError error;
    // Only the text before the first newline is parsed; a report written on one line parses as an
    // object too, and its devices key sets it apart from a journal line.
    const QJsonDocument first =
        QJsonDocument::fromJson(content.left(content.indexOf('\n')), &error);
    return error.error == QJsonParseError::NoError && first.isObject() &&
           !first.object().contains("devices");
}

bool EndedWell(const QByteArray& result) { return result == "done" || result == "current"; }

}  // namespace

RunRecord ReadRunRecord(const QString& path, const ResumingRun& run) {
    const QByteArray content = ReadInput(path);
    // The format is judged on the trimmed content, so leading blank lines do not hide a '{'; each
    // parser still gets the content as read.
    const QByteArray start = content.trimmed();
    RunRecord record = IsJournal(start)        ? FromJournal(path, content, run)
                       : start.startsWith('{') ? FromJson(path, content, run)
                                               : FromCsv(path, content, run);
    for (const ReportedDevice& device : record.devices) {
        // A missing or non-numeric row reads as 0, so this catches entries lacking a row in all
        // three forms.
        if (device.row < 1 || device.result.isEmpty()) {
            NotAReport(path, "a device has no row number or no result");
        }
    }
    return record;
}

std::vector<Device> ResumeDevices(const std::vector<Device>& devices, const RunRecord& record) {
    std::map<int, const Device*> byRow;
    for (const Device& device : devices) {
        // A row repeated in the list keeps only its last device here.
        byRow[device.row] = &device;
    }
    // Every reported row must be the list's, whatever its result: a report of
    // another list, or one that marks other devices done, resumes nothing.
    std::map<int, bool> endedWell;
    QStringList changed;
    for (const ReportedDevice& reported : record.devices) {
        endedWell[reported.row] = EndedWell(reported.result);
        const auto device = byRow.find(reported.row);
        if (device == byRow.end()) {
            changed << QStringLiteral("row %1 (%2) is not in the list")
                           .arg(reported.row)
                           .arg(QString::fromLocal8Bit(reported.address));
        } else if (device->second->entry.ipAddress != reported.address) {
            changed << QStringLiteral("row %1 was %2 and is %3 now")
                           .arg(reported.row)
                           .arg(QString::fromLocal8Bit(reported.address),
                                QString::fromLocal8Bit(device->second->entry.ipAddress));
        }
    }
    if (!changed.isEmpty()) {
        throw CommandError{"the list changed since the report: " + changed.join("; ")};
    }
    std::vector<Device> resumed;
    for (const Device& device : devices) {
        const auto reported = endedWell.find(device.row);
        // A journal's device without a line never ended.
        if (reported == endedWell.end() ? record.journal : !reported->second) {
            resumed.push_back(device);
        }
    }
    return resumed;
}
