/*
 * Parses the --max-failures limit and counts failed devices under a mutex, tripping once they
 * exceed it; once tripped, it stays tripped.
 */
#include "run/EmergencyStop.h"

#include <cmath>

#include "common/CommandLine.h"

FailureLimit ParseFailureLimit(const QByteArray& text) {
    FailureLimit limit;
    limit.percent = text.endsWith('%');
    bool ok = false;
    if (limit.percent) {
        // "5%" gives a count of 5 with percent set. Fractions such as 2.5% are allowed here,
        // unlike the plain form, which must be whole.
        limit.count = text.chopped(1).toDouble(&ok);
        ok = ok && std::isfinite(limit.count) && limit.count >= 0 && limit.count <= 100;
    } else {
        limit.count = text.toInt(&ok);
        ok = ok && limit.count >= 0;
    }
    if (!ok) {
        throw UsageError{
            "--max-failures takes a number of devices such as 2, or a percentage "
            "such as 5%, not " +
            QString::fromLocal8Bit(text)};
    }
    return limit;
}

EmergencyStop::EmergencyStop(std::optional<FailureLimit> limit, int devices)
    : m_limit(limit), m_devices(devices) {}

bool EmergencyStop::Exceeded() const {
    if (!m_limit) {
        return false;
    }
    // Percentages are compared without division: 5% of 40 devices trips at the third failure (300
    // > 200), not the second (200 > 200). A count of 1 trips at the second failure.
    return m_limit->percent ? m_failed * 100.0 > m_limit->count * m_devices
                            : m_failed > m_limit->count;
}

void EmergencyStop::Ended(bool failed) {
    const std::lock_guard lock(m_mutex);
    if (failed) {
        ++m_failed;
        // Exceeded runs under this lock and takes no lock of its own.
        m_tripped = m_tripped || Exceeded();
    }
}

bool EmergencyStop::Tripped() const {
    const std::lock_guard lock(m_mutex);
    return m_tripped;
}

QString EmergencyStop::Why() const {
    const std::lock_guard lock(m_mutex);
    if (!m_tripped) {
        return {};
    }
    const QString limit =
        m_limit->percent ? QString::number(m_limit->count) + "%" : QString::number(m_limit->count);
    return QStringLiteral("%1 of %2 devices failed, more than --max-failures %3 allows")
        .arg(m_failed)
        .arg(m_devices)
        .arg(limit);
}
