/*
 * Connects the check command's --format choice to its output. AddMonitoringOptions binds the words
 * to a MonitoringOptions. Before any device is reached, CheckMonitoringOptions refuses options
 * that do not go together and parses the thresholds and labels. RunOptionsFor quiets the run's
 * device lines for the monitoring formats. After the run, FinishMonitoring turns the outcomes into
 * a nagios status line or prometheus metrics and chooses the exit status. MonitoringFailure
 * reports a failed parse as a nagios UNKNOWN. Thresholds and labels are parsed by the same helpers
 * in both the check and the finish, so any word that passed the check parses the same way
 * afterwards.
 */
#include "commands/MonitoringOptions.h"

#include <QDateTime>
#include <cstdio>

#include "commands/CommandSupport.h"
#include "output/NagiosOutput.h"
#include "output/PrometheusOutput.h"
#include "run/Interrupt.h"

namespace {

// Writes the bytes unchanged to stdout with fwrite, appending nothing, so the text's own line ends
// are the only ones.
void Print(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
}

// An empty word gives a value-initialized NagiosLevel, left for NagiosCheck to read as its
// default. Otherwise the word must parse, as "2%,rta=200" does, or the UsageError names the option
// it came from, so a bad --warning and a bad --critical can be told apart.
NagiosLevel Threshold(const std::string& word, const char* option) {
    if (word.empty()) {
        return {};
    }
    const auto level = ParseNagiosLevel(QByteArray::fromStdString(word));
    if (!level) {
        throw UsageError{QString(option) +
                         " takes a number of devices or a percentage from 0% to 100%, "
                         "rta=RANGE in milliseconds, or both: 2%,rta=200"};
    }
    return *level;
}

// The --label words as name and value; throws UsageError for a name that may
// not label a series, or a name given twice.
MetricLabels Labels(const std::vector<std::string>& words) {
    MetricLabels labels;
    for (const std::string& word : words) {
        const QByteArray text = QByteArray::fromStdString(word);
        const qsizetype equals = text.indexOf('=');
        const QByteArray name = text.left(equals);
        // The name check runs only once '=' is known to be there. Only the first '=' splits, so
        // site=north gives name site and value north, and a=b=c gives name a and value b=c.
        if (equals < 0 || !IsMetricLabelName(name)) {
            throw UsageError{
                "--label takes NAME=VALUE, NAME of letters, digits and _, not "
                "starting with a digit or __, and neither address nor row: " +
                QString::fromLocal8Bit(text)};
        }
        // Names are compared byte for byte, so Site and site count as two labels.
        for (const auto& [given, value] : labels) {
            if (given == name) {
                throw UsageError{"--label " + QString::fromLatin1(name) + " is given twice"};
            }
        }
        // Labels keep the order they were given in.
        labels.emplace_back(name, text.mid(equals + 1));
    }
    return labels;
}

}  // namespace

// Takes no input and returns the same fixed help text on every call.
std::string MonitoringFooter() {
    return "--format nagios prints one status line with performance data, such as\n"
           "  VARNEL OK - 254/254 reachable | reachable=254;;;0;254 unreachable=0;0;253;0;254\n"
           "  rta=0.412ms;;;0;\n"
           "and the unreachable devices below it. It warns when more than --warning devices\n"
           "(or per cent of them) are unreachable, any by default, and is critical when more\n"
           "than --critical are, by default when none answers. rta=RANGE, alone or after a\n"
           "comma (--warning 2%,rta=200 --critical 10%,rta=500), alerts on the average\n"
           "round-trip time in ms of the devices that answered, outside the range as the\n"
           "plugin guidelines write it (200, 10:, ~:200, @10:200). Exit status: 0 OK,\n"
           "1 WARNING, 2 CRITICAL, 3 UNKNOWN (bad usage, an unreadable list, an interrupted\n"
           "check).\n"
           "\n"
           "--format prometheus writes varnel_device_up{address,row}, varnel_devices,\n"
           "varnel_devices_reachable, varnel_check_duration_seconds and\n"
           "varnel_check_timestamp_seconds in the text exposition format to --output (replaced\n"
           "only once complete, for the node exporter's textfile collector), or to stdout,\n"
           "and varnel_device_rtt_seconds{address,row} for each device that answered. --label\n"
           "site=north (repeatable) adds a label to every series, so that the files of\n"
           "several sites, whose devices may share addresses, go into one collector.\n"
           "\n"
           "Example, a Nagios or Icinga service:\n"
           "  varnelctl check north.vgl --format nagios --warning 2% --critical 10%\n"
           "\n"
           "Example, every five minutes from {CRON}:\n"
           "  varnelctl check north.vgl --format prometheus --label site=north -o "
           "{PROMETHEUS_FILE}";
}

// --warning and --critical are stored as raw words here and are only parsed by Threshold. The
// empty description on IsMember keeps the help from listing the three formats a second time.
void AddMonitoringOptions(CLI::App& command, MonitoringOptions& options) {
    command.add_option("--format", options.format, "text (the default), nagios or prometheus")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "nagios", "prometheus"}).description(""));
    command
        .add_option("--warning", options.warning,
                    "nagios: warn above N unreachable devices, or N% (0); and/or rta=RANGE ms")
        ->type_name("N[%][,rta=R]");
    command
        .add_option("--critical", options.critical,
                    "nagios: critical above N unreachable devices, or N% (all but one); rta=RANGE")
        ->type_name("N[%][,rta=R]");
    command
        .add_option("-o,--output", options.output,
                    "prometheus: the metrics file; - or none for standard output")
        ->type_name("FILE.prom");
    command
        .add_option("--label", options.labels,
                    "prometheus: add the label NAME=VALUE to every series; repeatable")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
}

// The combination checks come first. After them, Labels and Threshold are called only for what
// they throw, and their results are dropped, so a bad label or threshold fails as a usage error
// before the run. For example, --format text --warning 2 is refused because --warning goes only
// with nagios.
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
    if (options.format != "prometheus" && !options.labels.empty()) {
        throw UsageError{"--label goes with --format prometheus"};
    }
    Labels(options.labels);
    if (!options.output.empty()) {
        CheckOutput(PathArgument(options.output));
    }
    Threshold(options.warning, "--warning");
    Threshold(options.critical, "--critical");
}

// Only Normal is lowered to Quiet. A -v run stays Verbose, and -q is already Quiet. The run is
// taken by value and returned changed.
RunOptions RunOptionsFor(const MonitoringOptions& options, RunOptions run) {
    if (options.format != "text" && run.verbosity == Verbosity::Normal) {
        run.verbosity = Verbosity::Quiet;
    }
    return run;
}

std::optional<int> FinishMonitoring(const std::vector<DeviceOutcome>& results, double seconds,
                                    const MonitoringOptions& options) {
    // An interrupted nagios check still prints a status line and answers UNKNOWN, since the run's
    // results are incomplete.
    if (Interrupted() && options.format == "nagios") {
        Print(NagiosFailure("the check was interrupted").text);
        KeepExitStatus();
        return NagiosUnknown;
    }
    // On an interrupted prometheus run this call never reaches WriteOutput, so the file at
    // --output is left as it was.
    if (Interrupted() && options.format == "prometheus") {
        PrintError("interrupted: no metrics written");
        return 1;
    }
    if (options.format == "nagios") {
        const NagiosReport report = NagiosCheck(
            results,
            {Threshold(options.warning, "--warning"), Threshold(options.critical, "--critical")});
        Print(report.text);
        return report.status;
    }
    if (options.format == "prometheus") {
        // The timestamp is milliseconds divided into seconds with a fraction: 12345 ms gives
        // 12.345.
        const QByteArray metrics = PrometheusMetrics(
            results, seconds, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000,
            Labels(options.labels));
        try {
            // An empty --output means "-", the standard output.
            WriteOutput(options.output.empty() ? QStringLiteral("-") : PathArgument(options.output),
                        metrics);
        } catch (const CommandError& e) {
            // The devices have been checked: not a usage error.
            PrintError(e.text);
            // This is status 1, not a usage error's, because the devices were checked before the
            // write failed.
            return 1;
        }
        // The status is 0 only when every device succeeded, whatever the metrics say.
        return AllSucceeded(results) ? 0 : 1;
    }
    return std::nullopt;
}

std::optional<int> MonitoringFailure(const CLI::App& command, const QString& why) {
    // Read from the words themselves: a failed parse leaves the options unset.
    const CLI::Option* format = command.get_option("--format");
    // When --format is given more than once, the last word counts, so --format text --format
    // nagios is treated as nagios.
    if (format->results().empty() || format->results().back() != "nagios") {
        return std::nullopt;
    }
    // Only the first line of why is kept, because the plugin format expects a single status line.
    Print(NagiosFailure(why.section('\n', 0, 0).toLocal8Bit()).text);  // not the --help pointer
    return NagiosUnknown;
}
