#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "output/Outcome.h"

// The version of the machine-readable outputs (the "version" key of every JSON
// document). It changes only when their shape changes: keys may be added, none
// renamed or removed without a new version.
constexpr int kOutputVersion = 1;

// Where the results of a run go besides the table on stdout.
struct OutputOptions {
    bool json = false;         // a JSON document on stdout in place of the table
    std::string report;        // a CSV report file, "-" for stdout; empty for none
    bool stdoutTaken = false;  // stdout carries the command's file: no table there
};

// What backup --git added to its history: the commit ("" when no address book
// changed) and the devices whose address book changed.
struct HistoryCommit {
    QByteArray commit;
    std::vector<QByteArray> changed;
};

// What a run produced, as every output shows it.
struct RunResults {
    const char* command;
    std::vector<DeviceOutcome> devices;
    QString halted = {};  // why an emergency stop ended the run, or ""
    bool dryRun = false;  // the devices carry what the upgrade would delete and send
    std::optional<HistoryCommit> history = std::nullopt;
    const char* kind = "";  // an upgrade's: "firmware" or "addressbook"
};

// A check's results, whose devices carry their round-trip times.
bool IsCheck(const RunResults& run);

// The results as a table on stdout, or as the JSON document with json.
void PrintResults(const RunResults& run, bool json);

// The JSON document of a run.
QByteArray RunJson(const RunResults& run);

// A row per device: row, address, result, reason, detail, attempts, seconds,
// bytes_sent, after a heading line; a check adds rtt_ms, a dry run adds
// would_delete (a remote path a line) and would_send (a remote path and its
// size a line); command and kind end every line, so that --resume knows what
// the report is of.
QByteArray CsvReport(const RunResults& run);

// The journal's line for a device that ended: the version, the time, the
// command and its kind, the list by its path and (where it is a file) its
// FileIdentity, the digest of what was sent, and the device as the JSON
// document has it.
QJsonObject JournalEntry(const char* command, const char* kind, const QString& list,
                         const QByteArray& listId, const QByteArray& digest,
                         const DeviceOutcome& result);

// What devices set did to one row, or would do.
struct DeviceChange {
    Device device;  // as it is afterwards
    bool userChanged = false;
    bool passwordChanged = false;
};

// The change as a JSON document: changed, user_changed, password_changed and
// the device's row, address and user, never its password.
QByteArray DeviceChangeJson(const DeviceChange& change);

// The devices of a list as a JSON document, without their passwords.
QByteArray DeviceListJson(const std::vector<Device>& devices);
