#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "output/Report.h"
#include "run/DeviceRun.h"

// check's monitoring formats: --format nagios (a plugin's status line and exit
// status, with --warning and --critical) and --format prometheus (metrics for
// the node exporter's textfile collector, written atomically to --output).
struct MonitoringOptions {
    std::string format = "text";
    std::string warning;
    std::string critical;
    std::string output;
};

std::string MonitoringFooter();

// --format, --warning, --critical, -o/--output.
void AddMonitoringOptions(CLI::App& command, MonitoringOptions& options);

// Refuses options that do not go together. Throws UsageError.
void CheckMonitoringOptions(const MonitoringOptions& options, const OutputOptions& output);

// The run's options for the format: the monitoring formats show no device
// lines on stderr (a verbose run still does), since cron mails whatever a job
// prints there and some monitoring systems add a plugin's stderr to its output.
RunOptions RunOptionsFor(const MonitoringOptions& options, RunOptions run);

// Puts out the results in the chosen monitoring format and answers the exit
// status; nothing for the text format, whose results go out as any run's.
std::optional<int> FinishMonitoring(const std::vector<DeviceOutcome>& results, double seconds,
                                    const MonitoringOptions& options);

// For --format nagios, reports a failure of the command's words or files as
// the plugin conventions ask (UNKNOWN, exit status 3); nothing otherwise.
std::optional<int> MonitoringFailure(const CLI::App& command, const QString& why);
