#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Hands the devices of a run to its workers wave by wave: a device of the
// next wave is handed out only once every device of the wave before has
// ended. Safe to share between the workers.
class WaveGate {
public:
    // waveEnds as WaveEnds gives them; mayStart is asked before each device is
    // handed out, and once it answers false no further device is.
    WaveGate(std::vector<size_t> waveEnds, std::function<bool()> mayStart);

    // The index of the next device to work on, waiting for the wave before to
    // end where it must; nullopt once there is none to start.
    std::optional<size_t> Next();
    // A device that Next handed out has ended.
    void Ended();
    // How many devices were handed out.
    size_t Started() const;

private:
    std::vector<size_t> m_waveEnds;
    std::function<bool()> m_mayStart;
    size_t m_wave = 0;
    size_t m_next = 0;
    size_t m_ended = 0;
    bool m_closed = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_waveEnded;
};
