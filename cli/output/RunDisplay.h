#pragma once

#include <QByteArray>
#include <chrono>
#include <map>
#include <mutex>

#include "output/Outcome.h"

// How much a run tells on stderr.
enum class Verbosity {
    Quiet,    // -q: nothing but errors; the results still go to stdout
    Normal,   // a line per device as it ends, and the live bar on a terminal
    Verbose,  // -v: also each step of each device's transfers
};

// What a run shows on stderr while it works: a line per device as it ends,
// and a live bar when stderr is a terminal that can draw it (TERM not "dumb"):
// devices ended and under way, files and bytes of those under way, and with
// estimate an estimate of the time left. Safe to call from every worker.
class RunDisplay {
public:
    RunDisplay(int total, Verbosity verbosity, bool estimate);
    ~RunDisplay();
    RunDisplay(const RunDisplay&) = delete;
    RunDisplay& operator=(const RunDisplay&) = delete;

    // The device at index i of the run began, or moved on: files of files
    // done (files 0 when unknown), bytes sent so far.
    void Started(size_t i, const Device& device);
    void Moved(size_t i, int filesDone, int files, qint64 bytes);
    void Ended(size_t i, const DeviceOutcome& result);
    // A step of a device's work, shown with -v.
    void Step(const Device& device, const QByteArray& text);

private:
    struct UnderWay {
        QByteArray address;
        int filesDone = 0;
        int files = 0;
        qint64 bytes = 0;
    };
    void Draw();  // with m_mutex held
    void ClearBar();
    QByteArray Estimate() const;

    std::mutex m_mutex;
    const int m_total;
    const Verbosity m_verbosity;
    const bool m_bar;
    const bool m_estimate;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_drawn{};
    int m_ended = 0;
    std::map<size_t, UnderWay> m_underWay;
};

// The line a device's end gets on stderr: row, address, result, the reason
// with its detail and reply code, attempts and time.
QByteArray EndLine(const DeviceOutcome& result);

// A reason with its detail and reply code, as the lines on stderr give it.
QByteArray FailureText(const TransferFailure& failure);
