#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "output/Report.h"
#include "run/DeviceRun.h"

// What every command that reaches devices takes besides its own options.
struct RunCommandOptions {
    std::string only;  // --only ROWS; empty for every row
    RunOptions run;
    OutputOptions output;
};

// What the --help of every such command ends with.
std::string RunFooter(const std::string& before = {});

// --only, -j/--jobs, --retries, --retry-pause, --json, --report.
void AddRunCommandOptions(CLI::App& command, RunCommandOptions& options);
