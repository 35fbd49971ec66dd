#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/ProgressReport.h"
#include "output/Outcome.h"
#include "output/RunDisplay.h"
#include "run/EmergencyStop.h"
#include "run/Waves.h"
#include "transfer/Probe.h"
#include "transfer/TransferResult.h"

// One attempt at one device, as its job sees it.
struct Attempt {
    explicit Attempt(ProgressReport& report) : progress(report) {}

    ProgressReport& progress;    // Poll answers false once the run is interrupted
    TransferFailure failure;     // the job fills it when the attempt fails
    std::vector<SentFile> sent;  // an upload's files as they go, for the live display
    // Every deletion and file the device refused, in order (TransferHooks::refused).
    std::vector<TransferFailure> refused;
    qint64 bytes = 0;            // what the attempt moved, set by the job
    // What a dry run found the upgrade would delete and send.
    std::vector<RemoteFile> wouldDelete;
    std::vector<QByteArray> wouldSkip;
    std::vector<SentFile> wouldSend;
    // How the job probes the device before it connects, as the run's options say.
    Prober probe = PingHost;
    int probeTimeoutMs = kProbeTimeoutMs;

    // Shows a step of the device's work, with -v.
    std::function<void(const QByteArray&)> tell;

    bool Probe(const QByteArray& address) const { return probe(address, probeTimeoutMs); }
    void Tell(const QByteArray& text) const {
        if (tell) {
            tell(text);
        }
    }
};

// One attempt at one device, answering its outcome.
using DeviceJob = std::function<Outcome(const DeviceEntry&, Attempt&)>;

struct RunOptions {
    int jobs = 4;
    int retries = 0;
    double retryPause = 2;  // before the first retry; each further one waits longer
    Verbosity verbosity = Verbosity::Normal;
    bool estimate = false;  // show an estimate of the time left
    // Seconds a device may take, all its attempts together; 0 for no limit.
    // Past it, the transfer under way is stopped and the device ends
    // ftp-failed with the reason device-timeout.
    double deviceTimeout = 0;
    int pingTimeoutMs = kProbeTimeoutMs;
    // false where the site drops pings: the first FTP connection to a device
    // answers for it in place of the probe
    bool ping = true;
};

// Works through the devices, `jobs` at a time, each with its own connection,
// retrying failed devices. Shows the run on stderr (RunDisplay). Answers the
// outcomes in device order; after Ctrl-C the devices under way are aborted and
// the others not reached.
std::vector<DeviceOutcome> RunDevices(const std::vector<Device>& devices, const DeviceJob& job,
                                      const RunOptions& options);

// How a rollout goes beyond RunDevices: in waves, each started once the one
// before has ended; with an emergency stop that starts no further device once
// more devices have failed than maxFailures allows; and with a word to `ended`
// as each device ends, and for each device not reached once the run ends (for
// the journal).
struct Rollout {
    std::vector<WaveStep> waves;  // none: one wave of every device
    std::optional<FailureLimit> maxFailures;
    std::function<void(const DeviceOutcome&)> ended;
    // Asked once each wave but the last has ended (wave numbered from 1, of
    // waves), with the outcomes so far: "" lets the next wave start, anything
    // else halts the run for that reason.
    std::function<QString(size_t wave, size_t waves, const std::vector<DeviceOutcome>& sofar)>
        betweenWaves;
};

struct RolloutEnd {
    std::vector<DeviceOutcome> devices;  // in device order; halted ones not reached
    QString halted;  // why the emergency stop or the check between waves ended the run, or ""
};

// RunDevices in waves, with an emergency stop.
RolloutEnd RunRollout(const std::vector<Device>& devices, const DeviceJob& job,
                      const RunOptions& options, const Rollout& rollout);

// Pings the devices, many at once regardless of jobs (a probe holds no
// connection), and again those that did not answer, as retries asks; each
// device's line shows as soon as it answers, with its round-trip time. Without
// ping, logs in to each device by FTP instead, jobs at a time.
std::vector<DeviceOutcome> RunProbes(const std::vector<Device>& devices, const RunOptions& options);
