/*
 * Shows a run's progress on stderr while many workers report at once. Each call takes m_mutex and
 * updates the count of ended devices or the map of those under way, keyed by run index, then
 * redraws the bar. Lines for ended devices and steps clear the bar first, print, and then draw it
 * anew. Draw redraws at most every 200 ms, and only when CanDrawBar allowed it and -q was not
 * given.
 */
#include "output/RunDisplay.h"

#include <QList>
#include <cstdio>

#include "common/Console.h"
#include "common/TerminalText.h"

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

QByteArray Bytes(qint64 bytes) {
    // 1536 bytes give "1.5 KB", and three mebibytes give "3.0 MB".
    if (bytes < 1024) {
        return QByteArray::number(bytes) + " B";
    }
    if (bytes < 1024 * 1024) {
        return QByteArray::number(bytes / 1024.0, 'f', 1) + " KB";
    }
    return QByteArray::number(bytes / (1024.0 * 1024.0), 'f', 1) + " MB";
}

QByteArray Duration(double seconds) {
    // Rounded to the nearest second: 125.4 gives "2 min 5 s", and 59.6 gives "1 min 0 s".
    const int whole = static_cast<int>(seconds + 0.5);
    return whole < 60
               ? QByteArray::number(whole) + " s"
               : QByteArray::number(whole / 60) + " min " + QByteArray::number(whole % 60) + " s";
}

}  // namespace

QByteArray FailureText(const TransferFailure& failure) {
    return DescribeFailure(failure,
                           [](const QByteArray& detail) { return Printable(detail, stderr); });
}

QByteArray EndLine(const DeviceOutcome& result) {
    QByteArray line = "row " + QByteArray::number(result.device.row) + " " +
                      Printable(result.device.entry.ipAddress, stderr) + ": " +
                      OutcomeName(result.outcome);
    if (result.failure) {
        line += ", " + FailureText(result.failure);
    }
    if (result.rttMs) {
        line += ", rtt " + QByteArray::number(*result.rttMs, 'f', 3) + " ms";
    }
    return line + " (" + QByteArray::number(result.attempts) + " attempt" +
           (result.attempts == 1 ? "" : "s") + ", " + QByteArray::number(result.seconds, 'f', 1) +
           " s)";
}

RunDisplay::RunDisplay(int total, Verbosity verbosity, bool estimate)
    : m_total(total),
      m_verbosity(verbosity),
      m_bar(verbosity != Verbosity::Quiet && CanDrawBar()),
      m_estimate(estimate) {}

RunDisplay::~RunDisplay() {
    const std::lock_guard lock(m_mutex);
    ClearBar();
}

void RunDisplay::Started(size_t i, const Device& device) {
    const std::lock_guard lock(m_mutex);
    m_underWay[i].address = device.entry.ipAddress;
    Draw();
}

void RunDisplay::Moved(size_t i, int filesDone, int files, qint64 bytes) {
    const std::lock_guard lock(m_mutex);
    UnderWay& device = m_underWay[i];
    device.filesDone = filesDone;
    device.files = files;
    device.bytes = bytes;
    Draw();
}

void RunDisplay::Ended(size_t i, const DeviceOutcome& result) {
    const std::lock_guard lock(m_mutex);
    ++m_ended;
    m_underWay.erase(i);
    if (m_verbosity == Verbosity::Quiet) {
        return;
    }
    ClearBar();
    std::fprintf(stderr, "[%d/%d] %s\n", m_ended, m_total, EndLine(result).constData());
    // Resetting m_drawn lets the next Draw pass the 200 ms throttle, so the bar cleared above
    // comes back at once.
    m_drawn = {};
    Draw();
}

void RunDisplay::Step(const Device& device, const QByteArray& text) {
    // Checked before taking the lock, as m_verbosity never changes after construction.
    if (m_verbosity != Verbosity::Verbose) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    ClearBar();
    std::fprintf(stderr, "row %d %s: %s\n", device.row,
                 Printable(device.entry.ipAddress, stderr).constData(),
                 Printable(text, stderr).constData());
    m_drawn = {};
    Draw();
}

void RunDisplay::ClearBar() {
    if (m_bar) {
        std::fputs("\r\033[K", stderr);
    }
}

QByteArray RunDisplay::Estimate() const {
    // Ended devices count whole and those under way count by their share of files. For example, 2
    // ended plus one at 1 of 2 files makes 2.5 of 5; after 50 s that gives 50 × 2.5 / 2.5 = 50 s
    // left.
    double done = m_ended;
    for (const auto& [i, device] : m_underWay) {
        if (device.files > 0) {
            done += static_cast<double>(device.filesDone) / device.files;
        }
    }
    // No estimate before any progress, which also keeps the division below from dividing by zero.
    if (done <= 0 || m_total == 0) {
        return {};
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    return ", about " + Duration(elapsed * (m_total - done) / done) + " left";
}

void RunDisplay::Draw() {
    const auto now = std::chrono::steady_clock::now();
    if (!m_bar || now - m_drawn < kRedrawEvery) {
        return;
    }
    m_drawn = now;
    constexpr int kWidth = 20;
    // With 5 of 8 ended, 5 × 20 / 8 = 12 of the 20 cells are filled; a run of no devices shows a
    // full bar.
    const int filled = m_total ? m_ended * kWidth / m_total : kWidth;
    QByteArray line = "[" + QByteArray(filled, '=') + QByteArray(kWidth - filled, ' ') + "] " +
                      QByteArray::number(m_ended) + "/" + QByteArray::number(m_total) + " ended, " +
                      QByteArray::number(m_underWay.size()) + " under way";
    if (m_estimate) {
        line += Estimate();
    }
    QList<QByteArray> devices;
    for (const auto& [i, device] : m_underWay) {
        QByteArray text = Printable(device.address, stderr);
        if (device.files > 0) {
            text += " " + QByteArray::number(device.filesDone) + "/" +
                    QByteArray::number(device.files) + " files " + Bytes(device.bytes);
        }
        devices << text;
    }
    if (!devices.isEmpty()) {
        line += ": " + devices.join(", ");
    }
    ClearBar();
    // Cut to one column less than the terminal's width so the bar stays on a single line that
    // "\r\033[K" can erase; no line break ends it, hence the flush.
    std::fputs(line.left(TerminalColumns() - 1).constData(), stderr);
    std::fflush(stderr);
}
