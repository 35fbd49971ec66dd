// The run engine's rollout with jobs that need no device.

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "run/DeviceRun.h"

namespace {

// Each address ends in its row number, so FailingRows by address fails the same rows.
std::vector<Device> Fleet(int count) {
    std::vector<Device> devices;
    for (int row = 1; row <= count; ++row) {
        devices.push_back({row, {"10.0.0." + QByteArray::number(row), "admin", "admin"}});
    }
    return devices;
}

// A job that fails the devices of the rows given.
DeviceJob FailingRows(std::set<QByteArray> failing) {
    // Needs no device: listed addresses fail with a login refusal and FTP reply 530, and every
    // other address ends done.
    return [failing](const DeviceEntry& device, Attempt& attempt) {
        if (failing.count(device.ipAddress)) {
            attempt.failure = {FailureReason::LoginRefused, {}, 530};
            return Outcome::FtpFailed;
        }
        return Outcome::Done;
    };
}

// A single job runs the devices one after another, so which ones start before a stop is fixed.
RunOptions OneAtATime() {
    RunOptions options;
    options.jobs = 1;
    options.verbosity = Verbosity::Quiet;
    return options;
}

}  // namespace

// With no failures allowed, row 2's failure halts rows 3 and 4, which are reported as not-reached
// halted. A done device has an empty reason, hence "done ". The ended callback, pushing under a
// lock, is called for all four rows, halted ones included.
TEST(RolloutRun, TheStopHaltsTheDevicesNotStartedAndTheJournalHearsOfEach) {
    Rollout rollout;
    rollout.maxFailures = FailureLimit{0, false};
    std::mutex mutex;
    std::vector<int> journaled;
    rollout.ended = [&](const DeviceOutcome& result) {
        const std::lock_guard lock(mutex);
        journaled.push_back(result.device.row);
    };
    const RolloutEnd end = RunRollout(Fleet(4), FailingRows({"10.0.0.2"}), OneAtATime(), rollout);
    std::vector<QByteArray> results;
    for (const DeviceOutcome& result : end.devices) {
        results.push_back(QByteArray(OutcomeName(result.outcome)) + " " +
                          ReasonName(result.failure.reason));
    }
    EXPECT_EQ(results, (std::vector<QByteArray>{"done ", "ftp-failed login-refused",
                                                "not-reached halted", "not-reached halted"}));
    EXPECT_EQ(end.halted,
              "1 of 4 devices failed, more than --max-failures 0 allows; 2 devices not started");
    EXPECT_EQ(journaled, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RolloutRun, AStopThatKeepsNoDeviceFromStartingHaltsNothing) {
    Rollout rollout;
    rollout.maxFailures = FailureLimit{0, false};
    // The only failure is on the last row, so nothing is left to stop: halted stays empty and row
    // 3 keeps FtpFailed.
    const RolloutEnd end = RunRollout(Fleet(3), FailingRows({"10.0.0.3"}), OneAtATime(), rollout);
    EXPECT_EQ(end.halted, "");
    EXPECT_EQ(end.devices[2].outcome, Outcome::FtpFailed);
}

TEST(RolloutRun, FailuresWithinTheLimitLetEveryWaveRun) {
    Rollout rollout;
    rollout.waves = ParseWaves("1,50%");
    rollout.maxFailures = FailureLimit{50, true};
    RunOptions options = OneAtATime();
    // Overrides only the job count, so the output stays quiet.
    options.jobs = 4;
    const RolloutEnd end =
        RunRollout(Fleet(6), FailingRows({"10.0.0.2", "10.0.0.5", "10.0.0.6"}), options, rollout);
    EXPECT_EQ(end.halted, "");
    for (const DeviceOutcome& result : end.devices) {
        EXPECT_NE(result.outcome, Outcome::NotReached) << result.device.row;
    }
}
