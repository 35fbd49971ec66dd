#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

#include "Outcome.h"
#include "ProgressReport.h"
#include "RunDisplay.h"
#include "TransferResult.h"

// One attempt at one device, as its job sees it.
struct Attempt {
    ProgressReport& progress;    // Poll answers false once the run is interrupted
    TransferFailure failure;     // the job fills it when the attempt fails
    std::vector<SentFile> sent;  // an upload's files as they go, for the live display
    qint64 bytes = 0;            // what the attempt moved, set by the job
};

// One attempt at one device, answering its outcome.
using DeviceJob = std::function<Outcome(const DeviceEntry&, Attempt&)>;

struct RunOptions {
    int jobs = 4;
    int retries = 0;
    double retryPause = 2;  // before the first retry; each further one waits longer
    Verbosity verbosity = Verbosity::Normal;
    bool estimate = false;  // show an estimate of the time left
};

// Works through the devices, `jobs` at a time, each with its own connection,
// retrying failed devices. Shows the run on stderr (RunDisplay). Answers the
// outcomes in device order; after Ctrl-C the devices under way are aborted and
// the others not reached.
std::vector<DeviceOutcome> RunDevices(const std::vector<Device>& devices, const DeviceJob& job,
                                      const RunOptions& options);

// Pings the devices, many at once regardless of jobs (a probe holds no
// connection), and again those that did not answer, as retries asks.
std::vector<DeviceOutcome> RunProbes(const std::vector<Device>& devices, const RunOptions& options);
