#include "run/WaveGate.h"

#include <chrono>

WaveGate::WaveGate(std::vector<size_t> waveEnds, std::function<bool()> mayStart,
                   std::function<bool(size_t)> betweenWaves)
    : m_waveEnds(std::move(waveEnds)),
      m_mayStart(std::move(mayStart)),
      m_betweenWaves(std::move(betweenWaves)) {}

std::optional<size_t> WaveGate::Next() {
    std::unique_lock lock(m_mutex);
    while (!m_closed && m_wave < m_waveEnds.size()) {
        if (!m_mayStart()) {
            m_closed = true;
        } else if (m_next < m_waveEnds[m_wave]) {
            return m_next++;
        } else if (m_ended == m_next) {
            // The other workers wait meanwhile: none may start the next wave.
            if (m_betweenWaves && m_wave + 1 < m_waveEnds.size() && !m_betweenWaves(m_wave)) {
                m_closed = true;
            }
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
