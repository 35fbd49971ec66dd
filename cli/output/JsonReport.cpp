// The JSON documents of every command; doc/machine-output.md describes them.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "app/FieldBytes.h"
#include "output/Report.h"

namespace {

// Every byte string goes through ShownText before it becomes a JSON string.
QString Text(const QByteArray& bytes) { return ShownText(bytes); }

// Builds the object for one device, shared by RunJson and JournalEntry. The dryRun and check flags
// add their own keys, so the same result gives more keys in a dry-run report than in a journal
// entry.
QJsonObject DeviceJson(const DeviceOutcome& result, bool dryRun, bool check) {
    // bytes_sent is handed over as a double, the number type JSON values hold.
    QJsonObject device{{"row", result.device.row},
                       {"address", Text(result.device.entry.ipAddress)},
                       {"result", OutcomeName(result.outcome)},
                       {"reason", ReasonName(result.failure.reason)},
                       {"detail", Text(result.failure.detail)},
                       {"reply_code", result.failure.replyCode},
                       {"attempts", result.attempts},
                       {"seconds", result.seconds},
                       {"bytes_sent", static_cast<double>(result.bytesSent)}};
    // refused is left out when the list is empty rather than written as [].
    if (!result.refused.empty()) {
        QJsonArray refused;
        for (const TransferFailure& refusal : result.refused) {
            refused.append(QJsonObject{{"reason", ReasonName(refusal.reason)},
                                       {"detail", Text(refusal.detail)},
                                       {"reply_code", refusal.replyCode}});
        }
        device["refused"] = refused;
    }
    if (check) {
        // In a check this key is always present, and it is null when the device gave no round-trip
        // time.
        device["rtt_ms"] = result.rttMs ? QJsonValue(*result.rttMs) : QJsonValue();
    }
    if (dryRun) {
        QJsonArray wouldDelete;
        for (const RemoteFile& file : result.wouldDelete) {
            wouldDelete.append(Text(file.Path()));
        }
        QJsonArray wouldSkip;
        for (const QByteArray& path : result.wouldSkip) {
            wouldSkip.append(Text(path));
        }
        QJsonArray wouldSend;
        for (const SentFile& file : result.wouldSend) {
            wouldSend.append(QJsonObject{{"path", Text(file.remoteDirectory + file.remoteName)},
                                         {"size", static_cast<double>(file.size)}});
        }
        device["would_delete"] = wouldDelete;
        device["would_send"] = wouldSend;
        device["would_skip"] = wouldSkip;
    }
    return device;
}

// A device of a list, without its password.
QJsonObject ListedDevice(const Device& device) {
    return QJsonObject{{"row", device.row},
                       {"address", Text(device.entry.ipAddress)},
                       {"user", Text(device.entry.userId)}};
}

}  // namespace

QByteArray RunJson(const RunResults& run) {
    QJsonArray devices;
    // The summary lists only outcomes that occurred, each with its count of devices.
    std::map<QString, int> tally;
    for (const DeviceOutcome& result : run.devices) {
        devices.append(DeviceJson(result, run.dryRun, IsCheck(run)));
        ++tally[OutcomeName(result.outcome)];
    }
    QJsonObject summary;
    for (const auto& [name, count] : tally) {
        summary[name] = count;
    }
    QJsonObject document{{"version", kOutputVersion},
                         {"command", run.command},
                         {"devices", devices},
                         {"summary", summary},
                         {"succeeded", AllSucceeded(run.devices)},
                         {"halted", run.halted}};
    // kind is a C string and is written only when its first character is not the terminator.
    if (*run.kind) {
        document["kind"] = run.kind;
    }
    // commit and changed appear only when the run recorded a history commit.
    if (run.history) {
        QJsonArray changed;
        for (const QByteArray& address : run.history->changed) {
            changed.append(Text(address));
        }
        document["commit"] = QString::fromLatin1(run.history->commit);
        document["changed"] = changed;
    }
    return QJsonDocument(document).toJson();
}

QJsonObject JournalEntry(const char* command, const char* kind, const QString& list,
                         const QByteArray& listId, const QByteArray& digest,
                         const DeviceOutcome& result) {
    // The time is the moment the entry is built, in UTC with milliseconds. list_id is added only
    // when not empty.
    QJsonObject entry{{"version", kOutputVersion},
                      {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                      {"command", command},
                      {"kind", kind},
                      {"list", list},
                      {"digest", QString::fromLatin1(digest)}};
    if (!listId.isEmpty()) {
        entry["list_id"] = QString::fromLatin1(listId);
    }
    const QJsonObject device = DeviceJson(result, false, false);
    // The device's keys are copied onto the header. None of them shares a name with a header key,
    // so nothing is overwritten. No dry-run or check keys reach a journal entry, because
    // DeviceJson is called with both flags false.
    for (auto it = device.begin(); it != device.end(); ++it) {
        entry[it.key()] = it.value();
    }
    return entry;
}

// changed is true when the user, the password or both changed.
QByteArray DeviceChangeJson(const DeviceChange& change) {
    return QJsonDocument(QJsonObject{{"version", kOutputVersion},
                                     {"changed", change.userChanged || change.passwordChanged},
                                     {"user_changed", change.userChanged},
                                     {"password_changed", change.passwordChanged},
                                     {"device", ListedDevice(change.device)}})
        .toJson();
}

// Devices go through ListedDevice, so no password is written.
QByteArray DeviceListJson(const std::vector<Device>& devices) {
    QJsonArray rows;
    for (const Device& device : devices) {
        rows.append(ListedDevice(device));
    }
    return QJsonDocument(QJsonObject{{"version", kOutputVersion}, {"devices", rows}}).toJson();
}
