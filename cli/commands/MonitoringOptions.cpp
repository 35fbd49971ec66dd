#include "commands/MonitoringOptions.h"

#include <QDateTime>
#include <cstdio>

#include "commands/CommandSupport.h"
#include "output/NagiosOutput.h"
#include "output/PrometheusOutput.h"

namespace {

void Print(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
}

std::optional<NagiosThreshold> Threshold(const std::string& word, const char* option) {
    if (word.empty()) {
        return std::nullopt;
    }
    const auto threshold = ParseNagiosThreshold(QByteArray::fromStdString(word));
    if (!threshold) {
        throw UsageError{QString(option) +
                         " takes a number of devices, or a percentage from 0% to 100%"};
    }
    return threshold;
}

}  // namespace

std::string MonitoringFooter() {
    return "--format nagios prints one status line with performance data, such as\n"
           "  VARNEL OK - 254/254 reachable | reachable=254;;;0;254 unreachable=0;0;253;0;254\n"
           "and the unreachable devices below it. It warns when more than --warning devices\n"
           "(or per cent of them) are unreachable, any by default, and is critical when more\n"
           "than --critical are, by default when none answers. Exit status: 0 OK, 1 WARNING,\n"
           "2 CRITICAL, 3 UNKNOWN (bad usage, an unreadable list, an interrupted check).\n"
           "\n"
           "--format prometheus writes varnel_device_up{address,row}, varnel_devices,\n"
           "varnel_devices_reachable, varnel_check_duration_seconds and\n"
           "varnel_check_timestamp_seconds in the text exposition format to --output (replaced\n"
           "only once complete, for the node exporter's textfile collector), or to stdout.\n"
           "\n"
           "Example, a Nagios or Icinga service:\n"
           "  varnelctl check north.vgl --format nagios --warning 2% --critical 10%\n"
           "\n"
           "Example, every five minutes from cron:\n"
           "  varnelctl check north.vgl --format prometheus -o "
           "/var/lib/prometheus/node-exporter/varnel.prom";
}

void AddMonitoringOptions(CLI::App& command, MonitoringOptions& options) {
    command.add_option("--format", options.format, "text (the default), nagios or prometheus")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "nagios", "prometheus"}).description(""));
    command
        .add_option("--warning", options.warning,
                    "nagios: warn above N unreachable devices, or N% (0)")
        ->type_name("N[%]");
    command
        .add_option("--critical", options.critical,
                    "nagios: critical above N unreachable devices, or N% (all but one)")
        ->type_name("N[%]");
    command
        .add_option("-o,--output", options.output,
                    "prometheus: the metrics file; - or none for standard output")
        ->type_name("FILE.prom");
}

void CheckMonitoringOptions(const MonitoringOptions& options, const OutputOptions& output) {
    if (options.format != "text" && (output.json || !output.report.empty())) {
        throw UsageError{"--format " + QString::fromStdString(options.format) +
                         " takes neither --json nor --report"};
    }
    if (options.format != "nagios" && (!options.warning.empty() || !options.critical.empty())) {
        throw UsageError{"--warning and --critical go with --format nagios"};
    }
    if (options.format != "prometheus" && !options.output.empty()) {
        throw UsageError{"--output goes with --format prometheus"};
    }
    if (!options.output.empty()) {
        CheckOutput(PathArgument(options.output));
    }
    Threshold(options.warning, "--warning");
    Threshold(options.critical, "--critical");
}

RunOptions RunOptionsFor(const MonitoringOptions& options, RunOptions run) {
    if (options.format != "text" && run.verbosity == Verbosity::Normal) {
        run.verbosity = Verbosity::Quiet;
    }
    return run;
}

std::optional<int> FinishMonitoring(const std::vector<DeviceOutcome>& results, double seconds,
                                    const MonitoringOptions& options) {
    if (options.format == "nagios") {
        const NagiosReport report = NagiosCheck(
            results,
            {Threshold(options.warning, "--warning"), Threshold(options.critical, "--critical")});
        Print(report.text);
        return report.status;
    }
    if (options.format == "prometheus") {
        const QByteArray metrics = PrometheusMetrics(
            results, seconds, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000);
        try {
            WriteOutput(options.output.empty() ? QStringLiteral("-") : PathArgument(options.output),
                        metrics);
        } catch (const CommandError& e) {
            // The devices have been checked: not a usage error.
            PrintError(e.text);
            return 1;
        }
        return AllSucceeded(results) ? 0 : 1;
    }
    return std::nullopt;
}

std::optional<int> MonitoringFailure(const CLI::App& command, const QString& why) {
    // Read from the words themselves: a failed parse leaves the options unset.
    const CLI::Option* format = command.get_option("--format");
    if (format->results().empty() || format->results().back() != "nagios") {
        return std::nullopt;
    }
    Print(NagiosFailure(why.section('\n', 0, 0).toLocal8Bit()).text);  // not the --help pointer
    return NagiosUnknown;
}
