#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

// --max-failures N or P%: how many of a run's devices may fail.
struct FailureLimit {
    double count = 0;
    bool percent = false;
};

// Throws UsageError for anything but a whole number from 0 or a percentage
// from 0 to 100.
FailureLimit ParseFailureLimit(const QByteArray& text);

// Counts the devices of a run as they end, after their retries, and trips
// once more of them have failed than the limit allows. Without a limit it
// never trips. Safe to share between the run's workers.
class EmergencyStop {
public:
    EmergencyStop(std::optional<FailureLimit> limit, int devices);

    void Ended(bool failed);
    bool Tripped() const;
    // Why the run stopped, such as "2 devices failed, more than --max-failures 1
    // allows"; empty while it has not tripped.
    QString Why() const;

private:
    bool Exceeded() const;

    std::optional<FailureLimit> m_limit;
    int m_devices;
    int m_failed = 0;
    bool m_tripped = false;
    mutable std::mutex m_mutex;
};
