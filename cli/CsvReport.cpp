/*
 * Turns a run's results into CSV text: a heading line, then one line per device in the order of
 * run.devices, each built by CsvLine. Seconds carry three decimals, so 1.5 is written as 1.500.
 */
#include "Csv.h"
#include "Report.h"

QByteArray CsvReport(const RunResults& run) {
    QByteArray csv = CsvLine(
        {"row", "address", "result", "reason", "detail", "attempts", "seconds", "bytes_sent"});
    for (const DeviceOutcome& result : run.devices) {
        csv += CsvLine({QByteArray::number(result.device.row), result.device.entry.ipAddress,
                        OutcomeName(result.outcome), ReasonName(result.failure.reason),
                        result.failure.detail, QByteArray::number(result.attempts),
                        QByteArray::number(result.seconds, 'f', 3),
                        QByteArray::number(result.bytesSent)});
    }
    return csv;
}
