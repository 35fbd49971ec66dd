#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "output/Report.h"
#include "run/DeviceRun.h"

// What every command that reaches devices takes besides its own options.
struct RunCommandOptions {
    std::string only;     // --only ROWS; empty for every row
    double waitLock = 0;  // --wait-lock SECONDS: how long to wait for another run on the list
    RunOptions run;
    OutputOptions output;
};

// What a command reaches: the devices of a list, or one device by its address,
// for which rows, parallel jobs and list locks mean nothing.
enum class Reach { List, OneDevice };

// What the --help of every such command ends with.
std::string RunFooter(const std::string& before = {}, Reach reach = Reach::List);

// --wait-lock S: how long a command waits for the lock on its list (run/CommandLock.h).
void AddWaitLockOption(CLI::App& command, double& seconds, const char* byDefault);

// --only, -j/--jobs, --retries, --retry-pause, --wait-lock, --ping-timeout,
// --no-ping, -q, -v, --json, --report;
// of one device, the options without --only, -j and --wait-lock.
void AddRunCommandOptions(CLI::App& command, RunCommandOptions& options,
                          Reach reach = Reach::List);

// --device-timeout, for commands that transfer files. Without it the command
// sets run.deviceTimeout with DefaultDeviceTimeout.
void AddDeviceTimeout(CLI::App& command, RunOptions& run);

// --wave-gate-timeout: how long a wave gate's command may take.
constexpr double kDefaultWaveGateTimeout = 3600;
void AddWaveGateTimeout(CLI::App& command, double& seconds);
// Leaves a --device-timeout as given; otherwise the limit for the work.
void DefaultDeviceTimeout(RunOptions& run, size_t files, qint64 bytes);
