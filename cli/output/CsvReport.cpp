#include "output/Csv.h"
#include "output/Report.h"

namespace {

QByteArray Lines(const std::vector<QByteArray>& lines) {
    return QList<QByteArray>(lines.begin(), lines.end()).join('\n');
}

QByteArray SendLines(const std::vector<SentFile>& files) {
    std::vector<QByteArray> lines;
    for (const SentFile& file : files) {
        lines.push_back(file.remoteDirectory + file.remoteName + ' ' +
                        QByteArray::number(file.size));
    }
    return Lines(lines);
}

}  // namespace

QByteArray CsvReport(const RunResults& run) {
    CsvRow heading{"row",    "address",  "result",  "reason",
                   "detail", "attempts", "seconds", "bytes_sent"};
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
        if (run.dryRun) {
            row << Lines(result.wouldDelete) << SendLines(result.wouldSend);
        }
        row << run.command << run.kind;
        csv += CsvLine(row);
    }
    return csv;
}
