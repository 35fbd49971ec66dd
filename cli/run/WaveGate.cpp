/*
 * Next hands out device indices in order under one mutex and moves to the next wave only once the
 * ended count catches up with the handed-out count, while Ended counts each finish and wakes every
 * waiting Next.
 */
#include "run/WaveGate.h"

#include <chrono>

WaveGate::WaveGate(std::vector<size_t> waveEnds, std::function<bool()> mayStart)
    : m_waveEnds(std::move(waveEnds)), m_mayStart(std::move(mayStart)) {}

std::optional<size_t> WaveGate::Next() {
    std::unique_lock lock(m_mutex);
    while (!m_closed && m_wave < m_waveEnds.size()) {
        if (!m_mayStart()) {
            // The gate latches shut: once mayStart answers false, every later Next returns nullopt
            // without asking mayStart again.
            m_closed = true;
        } else if (m_next < m_waveEnds[m_wave]) {
            return m_next++;
        } else if (m_ended == m_next) {
            ++m_wave;
        } else {
            // mayStart may turn false without an ending (an interrupt): look again soon.
            m_waveEnded.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    return std::nullopt;
}

void WaveGate::Ended() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_ended;
    }
    m_waveEnded.notify_all();
}

size_t WaveGate::Started() const {
    const std::lock_guard lock(m_mutex);
    return m_next;
}
