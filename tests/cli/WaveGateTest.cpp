#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "run/EmergencyStop.h"
#include "run/WaveGate.h"

namespace {

// Works through the gate with `jobs` workers; work(i) answers whether device i failed.
void Work(WaveGate& gate, int jobs, const std::function<void(size_t)>& work) {
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            while (const auto i = gate.Next()) {
                work(*i);
                gate.Ended();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

}  // namespace

TEST(WaveGate, AWaveStartsOnlyOnceTheOneBeforeHasEnded) {
    const std::vector<size_t> ends{1, 3, 7, 12};
    WaveGate gate(ends, [] { return true; });
    std::atomic<size_t> ended{0};
    std::vector<size_t> endedBeforeStart(12);
    Work(gate, 4, [&](size_t i) {
        endedBeforeStart[i] = ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 3 * (i % 3)));
        ++ended;
    });
    EXPECT_EQ(ended, 12u);
    size_t waveStart = 0;
    for (size_t end : ends) {
        for (size_t i = waveStart; i < end; ++i) {
            EXPECT_GE(endedBeforeStart[i], waveStart) << "device " << i;
        }
        waveStart = end;
    }
}

TEST(WaveGate, NoDeviceStartsOnceTheStopTrips) {
    // Devices 1 and 2 fail; with at most one failure allowed, the third wave never starts,
    // and of the second wave only those under way when it tripped go on.
    EmergencyStop stop(FailureLimit{1, false}, 8);
    WaveGate gate({1, 4, 8}, [&] { return !stop.Tripped(); });
    std::vector<std::atomic<bool>> started(8);
    Work(gate, 1, [&](size_t i) {
        started[i] = true;
        stop.Ended(i == 1 || i == 2);
    });
    EXPECT_EQ(gate.Started(), 3u);
    for (size_t i = 3; i < 8; ++i) {
        EXPECT_FALSE(started[i]) << "device " << i;
    }
}

TEST(WaveGate, AnInterruptFreesAWorkerWaitingForTheNextWave) {
    std::atomic<bool> interrupted{false};
    WaveGate gate({1, 2}, [&] { return !interrupted; });
    ASSERT_EQ(gate.Next(), 0u);  // under way, and it does not end
    std::thread interrupter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        interrupted = true;
    });
    EXPECT_EQ(gate.Next(), std::nullopt);
    interrupter.join();
    EXPECT_EQ(gate.Started(), 1u);
}
