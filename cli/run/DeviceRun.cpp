/*
 * Carries a device job over many devices on worker threads, and pings many devices at once.
 * RunRollout prefills every outcome and starts up to jobs QThreads that take device indices from a
 * WaveGate. Each worker runs Attempts, which retries with a growing pause inside one deadline,
 * builds a fresh DeviceProgress and Attempt each time, and writes only that device's slot. The
 * workers share the EmergencyStop, the gate and the display; the stop's failure count and the wave
 * check decide whether more devices start. RunProbes takes its own path when pinging: rounds of
 * simultaneous pings, each over the devices still silent.
 */
#include "run/DeviceRun.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "run/DeviceJobs.h"
#include "run/Interrupt.h"
#include "run/WaveGate.h"
#include "transfer/CurlLibrary.h"
#include "transfer/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sleeps, waking early when the run is interrupted.
void Pause(double seconds) {
    // Checks every 20 ms, so an interrupt cuts the sleep short within about that; zero or negative
    // seconds return at once.
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!Interrupted() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool PastDeadline(const std::optional<Clock::time_point>& deadline) {
    return deadline && Clock::now() > *deadline;
}

// The progress window of one device's attempt: it tells the display how far
// the transfer has come and what it does, and stops the transfer once the run
// is interrupted.
class DeviceProgress : public SilentProgress {
public:
    // The base's poll callback is Report, so each poll tells new files and answers whether the
    // transfer may go on.
    DeviceProgress(RunDisplay& display, size_t index, const Device& device,
                   std::optional<Clock::time_point> deadline)
        : SilentProgress([this] { return Report(); }),
          m_display(display),
          m_index(index),
          m_device(device),
          m_deadline(deadline) {
        StepBar().SetRange(0, 0);  // no files known until the transfer says how many
    }
    void SetLine1(const QString& text) override { m_display.Step(m_device, text.toLocal8Bit()); }
    void Refresh() override { Report(); }
    // The files the attempt has sent so far.
    void Watch(const std::vector<SentFile>& sent) { m_sent = &sent; }

private:
    // Sums every sent file's size but tells only those past m_told, so each file shows once: with
    // 3 told and 5 now in the list, entries 3 and 4 are told and m_told becomes 5. Watch must set
    // m_sent before the first report.
    bool Report() {
        qint64 bytes = 0;
        for (size_t i = 0; i < m_sent->size(); ++i) {
            const SentFile& file = (*m_sent)[i];
            bytes += file.size;
            if (i >= m_told) {
                m_display.Step(m_device, "sent " + file.remoteDirectory + file.remoteName + " (" +
                                             QByteArray::number(file.size) + " bytes)");
            }
        }
        m_told = m_sent->size();
        // The step bar's upper bound stays 0 until the transfer sets a range.
        m_display.Moved(m_index, static_cast<int>(m_sent->size()), StepBar().upper(), bytes);
        // False stops the transfer, once interrupted or past the device's deadline.
        return !Interrupted() && !PastDeadline(m_deadline);
    }

    RunDisplay& m_display;
    size_t m_index;
    const Device& m_device;
    const std::vector<SentFile>* m_sent = nullptr;
    size_t m_told = 0;
    std::optional<Clock::time_point> m_deadline;
};

// The deadline spans all attempts together, and at most retries + 1 attempts run. Pauses grow
// linearly: with retryPause 2 and 3 retries they are 2, 4 and 6 s.
DeviceOutcome Attempts(size_t index, const Device& device, const DeviceJob& job,
                       const RunOptions& options, RunDisplay& display) {
    DeviceOutcome result;
    result.device = device;
    const auto start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (options.deviceTimeout > 0) {
        deadline = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(options.deviceTimeout));
    }
    for (int attempt = 0; attempt <= options.retries && !Interrupted() && !PastDeadline(deadline);
         ++attempt) {
        if (attempt > 0) {
            display.Step(device, QByteArray(OutcomeName(result.outcome)) + ", " +
                                     FailureText(result.failure) + "; again in " +
                                     QByteArray::number(options.retryPause * attempt) + " s");
            Pause(options.retryPause * attempt);
            if (Interrupted()) {
                break;
            }
        }
        ++result.attempts;
        display.Step(device, "attempt " + QByteArray::number(result.attempts));
        // Fresh for each attempt, so sent, refused and the would-lists start empty. Only bytesSent
        // adds up across attempts; the rest keep the last attempt's values.
        DeviceProgress progress(display, index, device, deadline);
        Attempt current(progress);
        current.probe = options.ping ? Prober(PingHost) : Prober(AssumeAnswered);
        current.probeTimeoutMs = options.pingTimeoutMs;
        // Captures by reference and lives only as long as this attempt.
        current.tell = [&](const QByteArray& text) { display.Step(device, text); };
        // Must come before the job: Report reads m_sent without a null check.
        progress.Watch(current.sent);
        result.outcome = job(device.entry, current);
        progress.Refresh();  // tells the files sent since the last report, the last one among them
        result.failure = current.failure;
        result.bytesSent += current.bytes;
        result.refused = std::move(current.refused);
        result.wouldDelete = std::move(current.wouldDelete);
        result.wouldSkip = std::move(current.wouldSkip);
        result.wouldSend = std::move(current.wouldSend);
        // An interrupt outranks the deadline, and a succeeded outcome is kept under either.
        if (Interrupted() && !Succeeded(result.outcome)) {
            result.outcome = Outcome::Aborted;
            result.failure = {FailureReason::Aborted, {}, 0};
        } else if (PastDeadline(deadline) && !Succeeded(result.outcome)) {
            result.outcome = Outcome::FtpFailed;
            result.failure = {FailureReason::DeviceTimeout,
                              "after " + QByteArray::number(options.deviceTimeout) + " s", 0};
        }
        if (!Retryable(result.outcome)) {
            break;
        }
    }
    // An outcome still NotReached carries the Aborted reason.
    if (result.outcome == Outcome::NotReached) {
        result.failure = {FailureReason::Aborted, {}, 0};
    }
    result.seconds = SecondsSince(start);
    return result;
}

// Every outcome is prefilled with the Aborted reason and its default outcome. Workers overwrite
// the slots of the devices they start, and the rest keep this.
std::vector<DeviceOutcome> NotReached(const std::vector<Device>& devices) {
    std::vector<DeviceOutcome> results(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        results[i].device = devices[i];
        results[i].failure = {FailureReason::Aborted, {}, 0};
    }
    return results;
}

}  // namespace

std::vector<DeviceOutcome> RunDevices(const std::vector<Device>& devices, const DeviceJob& job,
                                      const RunOptions& options) {
    return RunRollout(devices, job, options, {}).devices;
}

RolloutEnd RunRollout(const std::vector<Device>& devices, const DeviceJob& job,
                      const RunOptions& options, const Rollout& rollout) {
    // Prefilling lets each worker only assign into its own element, never resize the vector.
    RolloutEnd end{NotReached(devices), {}};
    // The device count lets a percentage limit be weighed against the whole run.
    EmergencyStop stop(rollout.maxFailures, static_cast<int>(devices.size()));
    const std::vector<size_t> waveEnds = WaveEnds(rollout.waves, devices.size());
    QString gateHalted;
    // Answers true to go on. Without a check, or after an interrupt or a tripped stop, it passes
    // and leaves the gate's own condition to hold further devices back. Otherwise a non-empty
    // answer is kept as the halt reason.
    const auto betweenWaves = [&](size_t wave) {
        if (!rollout.betweenWaves || Interrupted() || stop.Tripped()) {
            return true;
        }
        gateHalted = rollout.betweenWaves(wave + 1, waveEnds.size(), end.devices);
        return gateHalted.isEmpty();
    };
    WaveGate gate(
        waveEnds, [&stop] { return !Interrupted() && !stop.Tripped(); }, betweenWaves);
    RunDisplay display(static_cast<int>(devices.size()), options.verbosity, options.estimate);
    auto worker = [&] {
        while (const std::optional<size_t> i = gate.Next()) {
            display.Started(*i, devices[*i]);
            DeviceOutcome& result = end.devices[*i];
            result = Attempts(*i, devices[*i], job, options, display);
            // Aborted and NotReached devices do not count as failures, so an interrupt cannot trip
            // the stop.
            stop.Ended(!Succeeded(result.outcome) && result.outcome != Outcome::Aborted &&
                       result.outcome != Outcome::NotReached);
            if (rollout.ended) {
                rollout.ended(result);
            }
            display.Ended(*i, result);
            gate.Ended();
        }
    };
    // libcurl starts (and loads the system libraries it needs) here, before
    // any worker runs: on Windows, a library loaded by one worker while
    // another thread ended broke the heap. The workers are Qt's threads, whose
    // per-thread data Qt itself makes and ends.
    StartCurl();
    std::vector<std::unique_ptr<QThread>> workers;
    // Never more threads than devices, and at least one: jobs 4 with 2 devices gives 2 threads.
    const int jobs = std::max(1, std::min<int>(options.jobs, static_cast<int>(devices.size())));
    for (int i = 0; i < jobs; ++i) {
        workers.emplace_back(QThread::create(worker));
        workers.back()->start();
    }
    for (auto& thread : workers) {
        thread->wait();
    }
    // A gate that Ctrl-C or SIGTERM cut short halts nothing: the devices it
    // kept from starting were stopped by the interrupt, and end aborted.
    if (!gateHalted.isEmpty() && Interrupted()) {
        gateHalted.clear();
    }
    // Indices from gate.Started() on are taken as the devices never started: with 10 devices and 6
    // started, the reason ends in "; 4 devices not started".
    if ((stop.Tripped() || !gateHalted.isEmpty()) && gate.Started() < devices.size()) {
        const size_t halted = devices.size() - gate.Started();
        end.halted =
            (gateHalted.isEmpty() ? stop.Why() : gateHalted) +
            QStringLiteral("; %1 device%2 not started").arg(halted).arg(halted == 1 ? "" : "s");
        for (size_t i = gate.Started(); i < devices.size(); ++i) {
            end.devices[i].failure = {FailureReason::Halted, {}, 0};
        }
    }
    if (rollout.ended) {
        // Devices never started are reported to ended on this thread, after all workers have
        // finished.
        for (size_t i = gate.Started(); i < devices.size(); ++i) {
            rollout.ended(end.devices[i]);
        }
    }
    return end;
}

std::vector<DeviceOutcome> RunProbes(const std::vector<Device>& devices,
                                     const RunOptions& options) {
    // Without ping, each device gets an FTP login, jobs at a time, through the full run.
    if (!options.ping) {
        return RunDevices(devices, LoginJob(), options);
    }
    std::vector<DeviceOutcome> results = NotReached(devices);
    RunDisplay display(static_cast<int>(devices.size()), options.verbosity, false);
    const auto start = Clock::now();
    std::vector<size_t> waiting(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        waiting[i] = i;
    }
    // Each round pings all still-silent devices together; pauses before later rounds grow as in
    // Attempts.
    for (int attempt = 0; attempt <= options.retries && !waiting.empty(); ++attempt) {
        if (attempt > 0) {
            Pause(options.retryPause * attempt);
        }
        if (Interrupted()) {
            break;
        }
        std::vector<QByteArray> addresses;
        addresses.reserve(waiting.size());
        for (size_t i : waiting) {
            addresses.push_back(devices[i].entry.ipAddress);
            // Each round counts as an attempt for every device pinged in it.
            ++results[i].attempts;
        }
        EchoWatch watch;
        // k indexes this round's addresses and is mapped back through waiting; the device's line
        // shows as soon as it answers.
        watch.answered = [&](size_t k, const EchoAnswer& answer) {
            DeviceOutcome& result = results[waiting[k]];
            result.outcome = Outcome::Reachable;
            result.failure = {};
            result.rttMs = answer.rttMs;
            result.seconds = SecondsSince(start);
            display.Ended(waiting[k], result);
        };
        watch.keepWaiting = [] { return !Interrupted(); };
        const std::vector<EchoAnswer> answers =
            PingHostsTimed(addresses, options.pingTimeoutMs, watch);
        std::vector<size_t> unanswered;
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (!answers[k].answered) {
                DeviceOutcome& result = results[waiting[k]];
                result.seconds = SecondsSince(start);
                result.outcome = Outcome::NoAnswer;
                result.failure = {FailureReason::NoAnswer, {}, 0};
                unanswered.push_back(waiting[k]);
            }
        }
        // Only the unanswered go on to the next round.
        waiting.swap(unanswered);
    }
    for (size_t i : waiting) {
        DeviceOutcome& result = results[i];
        // After an interrupt, devices never pinged are NotReached and the others Aborted; without
        // one, they keep the NoAnswer of their last round.
        if (Interrupted()) {
            result.outcome = result.attempts > 0 ? Outcome::Aborted : Outcome::NotReached;
            result.failure = {FailureReason::Aborted, {}, 0};
        }
        // Devices that never answered show their line only here, once all rounds are done.
        display.Ended(i, result);
    }
    return results;
}
