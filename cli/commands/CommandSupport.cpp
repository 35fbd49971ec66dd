/*
 * Holds the shared steps of the commands that read device lists and reach devices: decoding and
 * vetting a list, picking rows, getting a password, checking outputs before a run, and turning
 * results into output and an exit status. ReadRunDevices builds on ReadDevices and UnsafeRows,
 * which rely on UnsafeDevice and UnsafeLoginText; SelectRows builds on ParseRows. The check
 * command calls ReadRunDevices, SelectRows and CheckBeforeRun before contacting devices, and calls
 * Finish last. Every refusal is thrown as a CommandError or UsageError rather than returned.
 */
#include "commands/CommandSupport.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "app/DottedAddress.h"
#include "app/FieldBytes.h"
#include "app/FileError.h"
#include "common/CommandFiles.h"
#include "common/Executable.h"
#include "common/TerminalText.h"
#include "output/Report.h"
#include "transfer/FtpSession.h"
#include "transfer/Probe.h"

std::vector<Device> ReadDevices(const QString& path) {
    std::vector<DeviceEntry> rows;
    DeviceListLoad result;
    const QByteArray data = ReadInput(path);
    try {
        // DecodeDeviceList fills rows and returns a load status; a FileError thrown here is turned
        // into the most specific message available.
        result = DecodeDeviceList(data, rows, InputName(path));
    } catch (const FileError& e) {
        // A list that can be recognised but is damaged gets the damage description rather than the
        // generic decoding error.
        const QString damage = DeviceListDamage(data);
        if (!damage.isEmpty()) {
            throw CommandError{InputName(path) + ": a damaged device list: " + damage};
        }
        // Too short for the signature: most often another kind of file.
        if (!data.startsWith("\x09VGL")) {
            throw CommandError{InputName(path) +
                               " is not a device list (.vgl file): it does not start as one"};
        }
        // Any other failure keeps the FileError's own report.
        throw CommandError{e.Report()};
    }
    if (result != DeviceListLoad::Loaded) {
        throw CommandError{InputName(path) + ": " + DeviceListMessage(result)};
    }
    // Damage is checked again after a clean load, so a list that decodes but is damaged is still
    // refused.
    if (const QString damage = DeviceListDamage(data); !damage.isEmpty()) {
        throw CommandError{InputName(path) + ": a damaged device list: " + damage};
    }
    std::vector<Device> devices;
    // Rows are numbered from 1 in file order; for example, the third entry becomes row 3, which is
    // the number that --only, remove and set use.
    for (size_t i = 0; i < rows.size(); ++i) {
        devices.push_back({static_cast<int>(i) + 1, rows[i]});
    }
    return devices;
}

QString UnsafeLoginText(const QByteArray& text, const char* field) {
    // The field name goes into the message, for example "a password cannot hold ..."; text that is
    // acceptable yields an empty string.
    return HasControlCharacter(text)
               ? QStringLiteral("a %1 cannot hold a control character such as NUL, CR or LF")
                     .arg(QString::fromLatin1(field))
               : QString();
}

QString UnsafeDevice(const DeviceEntry& entry) {
    // The checks run in the order address, user, password, and the first failure is returned, so
    // each device reports at most one problem.
    if (!IsDottedIPv4(entry.ipAddress)) {
        return "not a dotted IPv4 address: " +
               QString::fromLocal8Bit(EscapeControls(entry.ipAddress));
    }
    const QString user = UnsafeLoginText(entry.userId, "user");
    return user.isEmpty() ? UnsafeLoginText(entry.password, "password") : user;
}

QStringList UnsafeRows(const std::vector<Device>& devices) {
    QStringList unsafe;
    // The key is the parsed address value, not its text, and the value is the first row that holds
    // that address.
    std::map<Octets, int> firstRow;
    for (const Device& device : devices) {
        const QByteArray& address = device.entry.ipAddress;
        if (const QString problem = UnsafeDevice(device.entry); !problem.isEmpty()) {
            unsafe << QStringLiteral("row %1: ").arg(device.row) + problem;
        } else if (const auto [first, added] =
                       firstRow.emplace(ParseDottedAddress(address), device.row);
                   !added) {
            unsafe << QStringLiteral("rows %1 and %2: the same address %3")
                          .arg(first->second)
                          .arg(device.row)
                          .arg(QString::fromLatin1(address));
        }
    }
    return unsafe;
}

std::vector<Device> ReadRunDevices(const QString& path) {
    auto devices = ReadDevices(path);
    if (const QStringList unsafe = UnsafeRows(devices); !unsafe.isEmpty()) {
        // All the problems are joined with "; " into one error, so every bad row is named at once.
        throw CommandError{InputName(path) + ": " + unsafe.join("; ")};
    }
    return devices;
}

std::set<int> ParseRows(const QByteArray& text, int count) {
    std::set<int> rows;
    for (const QByteArray& part : text.split(',')) {
        const QList<QByteArray> range = part.split('-');
        bool firstOk = false;
        // A single number has no second part, so lastOk starts as true; with two parts, toInt sets
        // it.
        bool lastOk = range.size() == 1;
        const int first = range.front().trimmed().toInt(&firstOk);
        const int last = range.size() == 2 ? range.back().trimmed().toInt(&lastOk) : first;
        const QString word = QString::fromLocal8Bit(EscapeControls(part));
        // This refuses "1-2-3" (more than two parts), empty or non-numeric parts such as those in
        // "1,,2" or "-3", and row 0.
        if (!firstOk || !lastOk || range.size() > 2 || first < 1) {
            throw UsageError{"not a row or a range of rows: " + word};
        }
        if (last < first) {
            throw UsageError{QStringLiteral("%1 is a reversed range; write %2-%3")
                                 .arg(word)
                                 .arg(last)
                                 .arg(first)};
        }
        if (last > count) {
            // missing is the first row past the list that the part asks for. With count 5, "4-8"
            // gives missing 6 and "no rows 6-8 in a list of 5", while "7" gives missing 7, equal
            // to last, and "no row 7".
            const int missing = std::max(first, count + 1);
            throw UsageError{(missing == last
                                  ? QStringLiteral("no row %1").arg(last)
                                  : QStringLiteral("no rows %1-%2").arg(missing).arg(last)) +
                             " in a list of " + QString::number(count)};
        }
        // The set removes duplicates and sorts, so "3,1-3" yields rows 1, 2 and 3.
        for (int row = first; row <= last; ++row) {
            rows.insert(row);
        }
    }
    return rows;
}

std::vector<Device> SelectRows(const std::vector<Device>& devices, const std::string& only) {
    if (only.empty()) {
        return devices;
    }
    std::vector<Device> selected;
    // Rows come back in ascending order, whatever order they were written in; ParseRows bounds
    // each row by count, so row - 1 is a valid index.
    for (int row : ParseRows(QByteArray::fromStdString(only), static_cast<int>(devices.size()))) {
        selected.push_back(devices[row - 1]);
    }
    return selected;
}

QByteArray Password(const std::string& passwordFile) {
    if (!passwordFile.empty()) {
        constexpr qint64 kLargestPasswordFile = 64 * 1024;
        // The read is capped at 64 KiB. Only the first line is kept, and every CR in it is removed
        // so that a file with CRLF line endings works.
        return EnteredBytes(ReadInput(PathArgument(passwordFile), kLargestPasswordFile)
                                .split('\n')
                                .front()
                                .replace("\r", ""));
    }
    // Without a file, the environment variable is used; when it is unset the password is empty.
    return EnteredBytes(qgetenv("VARNEL_PASSWORD"));
}

void CheckBeforeRun(const OutputOptions& output, const RunOptions& run) {
    const QString report = PathArgument(output.report);
    // A report written to "-" competes with the JSON document and with -o - for standard output.
    if (IsStandardStream(report) && (output.json || output.stdoutTaken)) {
        throw UsageError{"only one of --json, --report - and -o - can use standard output"};
    }
    if (output.json && output.stdoutTaken) {
        throw UsageError{"--json and -o - cannot both use standard output"};
    }
    if (!report.isEmpty()) {
        CheckOutput(report);
    }
    // Ping permission matters only when the run pings.
    if (run.ping && !CanPing()) {
        throw CommandError{
            "this process may not send pings, so every device would look unreachable; allow "
            "it with 'sudo setcap cap_net_raw+ep " +
            QString::fromLocal8Bit(ExecutablePath()) +
            "' or 'sudo sysctl net.ipv4.ping_group_range=\"0 2147483647\"', or leave pings out "
            "with --no-ping"};
    }
}

int Finish(const RunResults& run, const OutputOptions& output) {
    const QString report = PathArgument(output.report);
    try {
        // The file first: standard output may be a pipe that is gone.
        if (!report.isEmpty() && !IsStandardStream(report)) {
            WriteOutput(report, CsvReport(run));
        }
        // A report sent to "-" takes the place of the printed results on standard output.
        if (IsStandardStream(report)) {
            WriteOutput(report, CsvReport(run));
        } else if (!output.stdoutTaken) {
            PrintResults(run, output.json);
            // A write to standard output that fails, such as one to a closed pipe, gives status 1.
            if (!StandardOutputWritten()) {
                return 1;
            }
        }
    } catch (const CommandError& e) {
        // The devices have been worked on: not a usage error.
        PrintError(e.text);
        return 1;
    }
    // The reason for an emergency stop is printed after the results; the status still comes from
    // whether every device succeeded.
    if (!run.halted.isEmpty()) {
        PrintError("emergency stop: " + run.halted);
    }
    return AllSucceeded(run.devices) ? 0 : 1;
}
