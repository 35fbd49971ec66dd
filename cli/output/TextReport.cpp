/*
 * Prints a run's results on stdout for a person, or the JSON document instead. PrintResults prints
 * the table, then refusals, then a dry run's findings, then a count by result name, the addresses
 * not done and any history commit. Every text taken from files or devices passes through Printable
 * for stdout first.
 */
#include <QList>
#include <algorithm>
#include <cstdio>
#include <map>

#include "output/Report.h"
#include "common/TerminalText.h"

namespace {

QByteArray DeviceName(const DeviceOutcome& result) {
    return "row " + QByteArray::number(result.device.row) + " " +
           Printable(result.device.entry.ipAddress, stdout);
}

// What the devices refused, a line each: "row 1 10.0.0.7: refused put-refused
// /RFA/Doc/a.pdf (reply 553)".
void PrintRefusals(const std::vector<DeviceOutcome>& devices) {
    for (const DeviceOutcome& result : devices) {
        for (const TransferFailure& refusal : result.refused) {
            // A reply code of zero stands for none and adds nothing.
            const QByteArray reply = refusal.replyCode
                                         ? " (reply " + QByteArray::number(refusal.replyCode) + ")"
                                         : QByteArray();
            std::printf("%s: refused %s %s%s\n", DeviceName(result).constData(),
                        ReasonName(refusal.reason), Printable(refusal.detail, stdout).constData(),
                        reply.constData());
        }
    }
}

// What a dry run found, a line per file: "row 1 10.0.0.7: delete /RFA/Doc/a.pdf".
void PrintDryRun(const std::vector<DeviceOutcome>& devices) {
    for (const DeviceOutcome& result : devices) {
        const QByteArray device = DeviceName(result);
        // For each device the skipped names come first, then the deletions, then the sends.
        for (const QByteArray& path : result.wouldSkip) {
            std::printf("%s: skip %s (not a file name)\n", device.constData(),
                        Printable(path, stdout).constData());
        }
        for (const RemoteFile& file : result.wouldDelete) {
            // A refused whole name is tried again as the text after its last blank.
            const QByteArray fallback =
                file.fallback.isEmpty() ? QByteArray() : ", else " + file.directory + file.fallback;
            std::printf("%s: delete %s\n", device.constData(),
                        Printable(file.Path() + fallback, stdout).constData());
        }
        for (const SentFile& file : result.wouldSend) {
            std::printf("%s: send %s (%lld bytes)\n", device.constData(),
                        Printable(file.remoteDirectory + file.remoteName, stdout).constData(),
                        static_cast<long long>(file.size));
        }
    }
}

// The results, a row per device under a heading line. Each column is as wide
// as its heading or its widest value, so that a table fits an 80-column
// console (a run's results and reasons never all reach their longest at once).
void PrintTable(const std::vector<DeviceOutcome>& devices) {
    const QList<QByteArray> heading{"row",      "address", "result",    "reason",
                                    "attempts", "seconds", "bytes_sent"};
    // Row, address, result and reason are padded on the right, while attempts, seconds and bytes
    // are right-aligned, so a value of 1 under "attempts" gets seven spaces before it.
    constexpr int kTextColumns = 4;  // the ones after them are numbers, set to the right
    QList<QList<QByteArray>> rows{heading};
    for (const DeviceOutcome& result : devices) {
        rows.append({QByteArray::number(result.device.row),
                     Printable(result.device.entry.ipAddress, stdout), OutcomeName(result.outcome),
                     ReasonName(result.failure.reason), QByteArray::number(result.attempts),
                     QByteArray::number(result.seconds, 'f', 2),
                     QByteArray::number(result.bytesSent)});
    }
    QList<qsizetype> widths(heading.size(), 0);
    for (const QList<QByteArray>& row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    for (const QList<QByteArray>& row : rows) {
        QByteArray line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            // The gap is the column width minus the cell's length, and is never negative because
            // the widths came from these same rows.
            const QByteArray gap(widths[column] - row[column].size(), ' ');
            line += column == 0 ? QByteArray() : QByteArray(" ");
            line += column < kTextColumns ? row[column] + gap : gap + row[column];
        }
        while (line.endsWith(' ')) {
            line.chop(1);
        }
        std::printf("%s\n", line.constData());
    }
}

}  // namespace

void PrintResults(const RunResults& run, bool json) {
    if (json) {
        // The JSON document goes through PrintableJson for stdout and replaces every other line.
        std::fputs(PrintableJson(RunJson(run), stdout).constData(), stdout);
        return;
    }
    PrintTable(run.devices);
    // Held in a std::map, so the counts print in the order of their result names, as in "3
    // devices: 2 done, 1 ftp-failed".
    std::map<QByteArray, int> tally;
    QList<QByteArray> failed;
    for (const DeviceOutcome& result : run.devices) {
        ++tally[OutcomeName(result.outcome)];
        if (!Succeeded(result.outcome)) {
            // Every device that is not a success is listed under "not done", whether or not it is
            // retryable.
            failed << Printable(result.device.entry.ipAddress, stdout);
        }
    }
    PrintRefusals(run.devices);
    if (run.dryRun) {
        PrintDryRun(run.devices);
    }
    QList<QByteArray> counts;
    for (const auto& [name, count] : tally) {
        counts << QByteArray::number(count) + " " + name;
    }
    // "device" takes an s unless there is exactly one, so an empty run reads "0 devices: ".
    std::printf("%d device%s: %s\n", static_cast<int>(run.devices.size()),
                run.devices.size() == 1 ? "" : "s", counts.join(", ").constData());
    if (!failed.isEmpty()) {
        std::printf("not done: %s\n", failed.join(" ").constData());
    }
    if (!run.history) {
        return;
    }
    // An empty commit means no address book changed, so nothing was committed.
    if (run.history->commit.isEmpty()) {
        std::printf("no address book changed: nothing committed\n");
        return;
    }
    QList<QByteArray> changed;
    for (const QByteArray& address : run.history->changed) {
        changed << Printable(address, stdout);
    }
    // Only the commit's first 12 characters are shown.
    std::printf("committed %s: %s changed\n", run.history->commit.left(12).constData(),
                changed.join(" ").constData());
}
