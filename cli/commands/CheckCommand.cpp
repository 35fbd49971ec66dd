// varnelctl check: which devices of a list answer a ping.

#include <chrono>
#include <memory>

#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/MonitoringOptions.h"
#include "commands/RunCommandOptions.h"
#include "run/CommandLock.h"

namespace {

// Runs the check subcommand: it reads and vets a device list under a shared lock, narrows it to
// the --only rows, probes every selected device and reports the results. Check validates the
// monitoring options first, then runs CheckBeforeRun before any probe, so a clash over standard
// output or a missing ping permission stops the run before any device is contacted. The elapsed
// time covers everything from before the lock to the end of the probes. FinishMonitoring may
// settle the exit status itself; otherwise Finish prints the results and writes the report.
// AddCheckCommand binds the options into a shared CheckOptions, which the returned callbacks read
// after parsing.
struct CheckOptions {
    std::string list;
    RunCommandOptions common;
    MonitoringOptions monitoring;
};

int Check(const CheckOptions& options) {
    CheckMonitoringOptions(options.monitoring, options.common.output);
    // The clock starts before the lock is taken, so the seconds given to FinishMonitoring include
    // any time spent waiting for the lock.
    const auto start = std::chrono::steady_clock::now();
    // The lock is a local, so the list stays shared-locked through the probes and the output until
    // Check returns.
    const CommandLock lock(PathArgument(options.list), FileLock::Mode::Shared,
                           options.common.waitLock);
    const auto devices =
        SelectRows(ReadRunDevices(PathArgument(options.list)), options.common.only);
    CheckBeforeRun(options.common.output, options.common.run);
    const auto results = RunProbes(devices, RunOptionsFor(options.monitoring, options.common.run));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (const auto status = FinishMonitoring(results, seconds.count(), options.monitoring)) {
        return *status;
    }
    return Finish({"check", results}, options.common.output);
}

}  // namespace

Command AddCheckCommand(CLI::App& app) {
    // The options are shared so that the run callback keeps them alive after this function
    // returns; parsing fills their fields first.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = AddSubcommand(
        app, "check", "Ping every device of a device list",
        RunFooter("The whole list is pinged in one wait, whatever --jobs says: the\n"
                  "pings leave at a bounded pace while the earlier ones are awaited,\n"
                  "and each device waits from when its own ping left. A device\n"
                  "that answers within --ping-timeout (a second) is reachable, and\n"
                  "its line shows as it answers, with the round-trip time (rtt_ms\n"
                  "in the JSON document and the CSV report); one that does not is\n"
                  "unreachable. With --no-ping, a device whose FTP login works is\n"
                  "reachable, and one that does not is unreachable, with the reason.\n\n" +
                  MonitoringFooter()));
    AddListArgument(*command, options->list);
    AddRunCommandOptions(*command, options->common);
    AddMonitoringOptions(*command, options->monitoring);
    // The third member sends a failure text to MonitoringFailure for this subcommand.
    return {command, [options] { return Check(*options); },
            [command](const QString& why) { return MonitoringFailure(*command, why); }};
}
