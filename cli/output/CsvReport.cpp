/*
 * Builds a run's CSV report: a heading, then one row per device in run order, each line passed
 * through CsvLine. The columns vary with the run: rtt_ms only for check, would_delete and
 * would_send only for dry runs, and command and kind always last. A reader should therefore go by
 * the heading, not by column position.
 */
#include <cstring>

#include "output/Csv.h"
#include "output/Report.h"

namespace {

QByteArray Lines(const std::vector<QByteArray>& lines) {
    return QList<QByteArray>(lines.begin(), lines.end()).join('\n');
}

// Each file becomes a line with its remote directory and name run together, a space and its size.
// All the lines share one cell, which CsvLine quotes once it holds a line break.
QByteArray SendLines(const std::vector<SentFile>& files) {
    std::vector<QByteArray> lines;
    for (const SentFile& file : files) {
        lines.push_back(file.remoteDirectory + file.remoteName + ' ' +
                        QByteArray::number(file.size));
    }
    return Lines(lines);
}

QByteArray DeleteLines(const std::vector<RemoteFile>& files) {
    std::vector<QByteArray> lines;
    for (const RemoteFile& file : files) {
        lines.push_back(file.Path());
    }
    return Lines(lines);
}

}  // namespace

bool IsCheck(const RunResults& run) { return std::strcmp(run.command, "check") == 0; }

QByteArray CsvReport(const RunResults& run) {
    CsvRow heading{"row",    "address",  "result",  "reason",
                   "detail", "attempts", "seconds", "bytes_sent"};
    // The heading and every row test the same two conditions in the same order, which keeps the
    // cells under their headings.
    if (IsCheck(run)) {
        heading << "rtt_ms";
    }
    if (run.dryRun) {
        heading << "would_delete"
                << "would_send";
    }
    heading << "command"
            << "kind";
    QByteArray csv = CsvLine(heading);
    for (const DeviceOutcome& result : run.devices) {
        CsvRow row{QByteArray::number(result.device.row),
                   result.device.entry.ipAddress,
                   OutcomeName(result.outcome),
                   ReasonName(result.failure.reason),
                   result.failure.detail,
                   QByteArray::number(result.attempts),
                   QByteArray::number(result.seconds, 'f', 3),
                   QByteArray::number(result.bytesSent)};
        if (IsCheck(run)) {
            // The cell is empty when the device gave no round-trip time.
            row << (result.rttMs ? QByteArray::number(*result.rttMs, 'f', 3) : QByteArray());
        }
        if (run.dryRun) {
            row << DeleteLines(result.wouldDelete) << SendLines(result.wouldSend);
        }
        row << run.command << run.kind;
        csv += CsvLine(row);
    }
    return csv;
}
