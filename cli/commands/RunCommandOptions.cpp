/*
 * Registers the options that every command reaching devices shares, each checked against fixed
 * limits. The Seconds validator bounds any time given in seconds. RunFooter builds the shared end
 * of --help. DefaultDeviceTimeout fills in run.deviceTimeout afterwards when --device-timeout was
 * not given. Options that only make sense for a list (--only, -j, --wait-lock) are added only when
 * the reach is Reach::List.
 */
#include "commands/RunCommandOptions.h"

#include <cmath>

#include "transfer/FtpLimits.h"

namespace {

// Upper bound for -j/--jobs.
constexpr int kMaxJobs = 1024;
// One hour, the upper bound of --retry-pause and --wait-lock.
constexpr double kMaxRetryPause = 3600;
// One week in seconds (604800), the upper bound of --device-timeout and --wave-gate-timeout.
constexpr double kMaxDeviceTimeout = 7 * 24 * 3600;
// One minute in milliseconds, the upper bound of --ping-timeout.
constexpr int kMaxPingTimeoutMs = 60000;

// Finite seconds from min to max: "inf", "nan" and 1e300 would wait for ever.
CLI::Validator Seconds(double min, double max) {
    // A CLI11 validator returns an empty string to accept a word and a message to refuse it. The
    // bounds are shown truncated to int, so Seconds(0, 3600) says "from 0 to 3600". The empty
    // description keeps the help line short.
    return CLI::Validator(
        [min, max](const std::string& word) -> std::string {
            double seconds = 0;
            // isfinite must come before the bounds: NaN compares false with both min and max, so
            // without it "nan" would pass. A word that does not convert, such as "ten", is refused
            // by lexical_cast.
            if (!CLI::detail::lexical_cast(word, seconds) || !std::isfinite(seconds) ||
                seconds < min || seconds > max) {
                return "takes seconds from " + std::to_string(static_cast<int>(min)) + " to " +
                       std::to_string(static_cast<int>(max));
            }
            return {};
        },
        "");
}

}  // namespace

// byDefault is only text in the help. The real default is whatever seconds holds before parsing.
void AddWaitLockOption(CLI::App& command, double& seconds, const char* byDefault) {
    command
        .add_option("--wait-lock", seconds,
                    std::string("seconds to wait while another command works on the list (") +
                        byDefault + ")")
        ->type_name("S")
        ->check(Seconds(0, kMaxRetryPause));
}

// A non-empty before gets a blank line between it and the shared text. The paragraph on list locks
// is left out for a single device, which has no list to lock.
std::string RunFooter(const std::string& before, Reach reach) {
    return (before.empty() ? before : before + "\n\n") +
           "Each device's line goes to stderr as it ends, with the reason of a failure; the\n"
           "results go to stdout as a table, or as a JSON document with --json. The CSV report\n"
           "has the columns row, address, result, reason, detail, attempts, seconds,\n"
           "bytes_sent (a check adds rtt_ms), command, kind. doc/machine-output.md describes\n"
           "every key, result and reason.\n"
           "\n"
           "Each device is pinged before anything else is tried with it, waiting\n"
           "--ping-timeout milliseconds for the answer. Where a site's firewall drops ICMP,\n"
           "--no-ping sends no ping: the first FTP connection answers for the device (a\n"
           "check then logs in to each device), and no right to send pings is needed.\n"
           "\n"
           "{TERMINAL_BAR} a live bar shows the devices under way, with their\n"
           "files and bytes. -q leaves only the results and the errors; -v adds each step of\n"
           "each device: attempts, files sent, failures and retries.\n"
           "\n"
           "Exit status: 0 every device succeeded; 1 some did not; 2 bad usage, unreadable\n"
           "inputs, unwritable outputs or no right to send pings, refused before any device is\n"
           "contacted or when another run holds the list. A failed write of the results, the\n"
           "report or the journal is status 1. {RUN_STOP_STATUS}" +
           std::string(reach == Reach::OneDevice
                           ? ""
                           : "\n\n"
                             "Every command locks its list: runs that change devices (upgrade,\n"
                             "backup) and the devices edits alone, checks and listings together. A\n"
                             "run that finds the list locked waits --wait-lock seconds, then exits\n"
                             "2 naming the process that holds it.");
}

// The lower bound is 1, so the gate command is never given zero seconds.
void AddWaveGateTimeout(CLI::App& command, double& seconds) {
    command
        .add_option("--wave-gate-timeout", seconds,
                    "seconds the --wave-gate command may take before it is stopped and the run "
                    "halts (3600)")
        ->type_name("S")
        ->check(Seconds(1, kMaxDeviceTimeout));
}

// The flag callbacks capture options by reference, so options must still exist when the command
// line is parsed.
void AddRunCommandOptions(CLI::App& command, RunCommandOptions& options, Reach reach) {
    if (reach == Reach::List) {
        command
            .add_option("--only", options.only,
                        "only these rows, numbered as in the windows: 1,3,5 or 2-4")
            ->type_name("ROWS");
        command.add_option("-j,--jobs", options.run.jobs, "devices worked on at once (4)")
            ->type_name("N")
            ->check(CLI::Range(1, kMaxJobs).description(""));
    }
    command
        .add_option("--retries", options.run.retries,
                    "further attempts for a device that failed (0)")
        ->type_name("N")
        ->check(CLI::Range(0, 100).description(""));
    command
        .add_option("--retry-pause", options.run.retryPause,
                    "seconds before the first retry, more before each next (2)")
        ->type_name("S")
        ->check(Seconds(0, kMaxRetryPause));
    if (reach == Reach::List) {
        AddWaitLockOption(command, options.waitLock, "0");
    }
    command
        .add_option("--ping-timeout", options.run.pingTimeoutMs,
                    "milliseconds to wait for a device's echo reply (1000)")
        ->type_name("MS")
        ->check(CLI::Range(1, kMaxPingTimeoutMs).description(""));
    command.add_flag_callback(
        "--no-ping", [&options] { options.run.ping = false; },
        "send no ping: the first FTP connection answers for each device");
    command.add_flag_callback(
        "-q,--quiet", [&options] { options.run.verbosity = Verbosity::Quiet; },
        "print only the results and errors");
    command.add_flag_callback(
        "-v,--verbose", [&options] { options.run.verbosity = Verbosity::Verbose; },
        "also show each step of each device: attempts, files sent, failures");
    command.add_flag("--json", options.output.json, "the results as a JSON document");
    command
        .add_option("--report", options.output.report,
                    "also write the results as CSV, a row per device; - for standard output")
        ->type_name("FILE.csv");
}

// The lower bound is 1, so any value given here is above zero and DefaultDeviceTimeout keeps it.
void AddDeviceTimeout(CLI::App& command, RunOptions& run) {
    command
        .add_option("--device-timeout", run.deviceTimeout,
                    "seconds a device may take, all attempts together; the default is 120 plus "
                    "10 a file plus 1 a 64 KiB sent")
        ->type_name("S")
        ->check(Seconds(1, kMaxDeviceTimeout));
}

void DefaultDeviceTimeout(RunOptions& run, size_t files, qint64 bytes) {
    // Zero or less means the option was not given. Only then is the timeout replaced by the
    // count() of ftp_limits::DeviceTimeLimit for these files and bytes.
    if (run.deviceTimeout <= 0) {
        run.deviceTimeout = static_cast<double>(ftp_limits::DeviceTimeLimit(files, bytes).count());
    }
}
