#include <QList>
#include <cstdio>
#include <map>

#include "output/Report.h"
#include "common/TerminalText.h"

namespace {

// What a dry run found, a line per file: "row 1 10.0.0.7: delete /RFA/Doc/a.pdf".
void PrintDryRun(const std::vector<DeviceOutcome>& devices) {
    for (const DeviceOutcome& result : devices) {
        const QByteArray device = "row " + QByteArray::number(result.device.row) + " " +
                                  Printable(result.device.entry.ipAddress, stdout);
        for (const QByteArray& path : result.wouldDelete) {
            std::printf("%s: delete %s\n", device.constData(), Printable(path, stdout).constData());
        }
        for (const SentFile& file : result.wouldSend) {
            std::printf("%s: send %s (%lld bytes)\n", device.constData(),
                        Printable(file.remoteDirectory + file.remoteName, stdout).constData(),
                        static_cast<long long>(file.size));
        }
    }
}

}  // namespace

void PrintResults(const RunResults& run, bool json) {
    if (json) {
        std::fputs(PrintableJson(RunJson(run), stdout).constData(), stdout);
        return;
    }
    std::printf("%-5s %-16s %-14s %-16s %8s %9s %12s\n", "row", "address", "result", "reason",
                "attempts", "seconds", "bytes_sent");
    std::map<QByteArray, int> tally;
    QList<QByteArray> failed;
    for (const DeviceOutcome& result : run.devices) {
        const QByteArray address = Printable(result.device.entry.ipAddress, stdout);
        std::printf("%-5d %-16s %-14s %-16s %8d %9.2f %12lld\n", result.device.row,
                    address.constData(), OutcomeName(result.outcome),
                    ReasonName(result.failure.reason), result.attempts, result.seconds,
                    static_cast<long long>(result.bytesSent));
        ++tally[OutcomeName(result.outcome)];
        if (!Succeeded(result.outcome)) {
            failed << address;
        }
    }
    if (run.dryRun) {
        PrintDryRun(run.devices);
    }
    QList<QByteArray> counts;
    for (const auto& [name, count] : tally) {
        counts << QByteArray::number(count) + " " + name;
    }
    std::printf("%d device%s: %s\n", static_cast<int>(run.devices.size()),
                run.devices.size() == 1 ? "" : "s", counts.join(", ").constData());
    if (!failed.isEmpty()) {
        std::printf("not done: %s\n", failed.join(" ").constData());
    }
    if (!run.history) {
        return;
    }
    if (run.history->commit.isEmpty()) {
        std::printf("no address book changed: nothing committed\n");
        return;
    }
    QList<QByteArray> changed;
    for (const QByteArray& address : run.history->changed) {
        changed << Printable(address, stdout);
    }
    std::printf("committed %s: %s changed\n", run.history->commit.left(12).constData(),
                changed.join(" ").constData());
}
