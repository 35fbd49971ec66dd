#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

#include "transfer/Probe.h"

// The probe through IcmpSendEcho2, against the loopback address. The counters
// advance once for each probe that got as far as the system's ICMP handle.
TEST(ProbeWindows, AnswersForLoopbackAndCountsEveryProbeSent) {
    ASSERT_TRUE(CanPing());
    const int32_t before = probe::PeekCounter();
    EXPECT_TRUE(PingHost("127.0.0.1", kProbeTimeoutMs));
    EXPECT_EQ(probe::PeekCounter(), before + 1);

    const std::vector<bool> answered =
        PingHosts({"127.0.0.1", "not an address", "255.255.255.255", "127.0.0.1"}, 1000);
    EXPECT_EQ(answered, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(probe::PeekCounter(), before + 3);
}

// Each answer is told once, on the calling thread, with its round-trip time;
// an address that is not one is never told.
TEST(ProbeWindows, TellsEachAnswerAsItComesWithItsTime) {
    std::vector<size_t> told;
    EchoWatch watch;
    watch.answered = [&](size_t index, const EchoAnswer& answer) {
        told.push_back(index);
        EXPECT_TRUE(answer.answered);
        EXPECT_GE(answer.rttMs, 0);
    };
    const std::vector<EchoAnswer> answers =
        PingHostsTimed({"127.0.0.1", "127.0.0.x", "127.0.0.2"}, 1000, watch);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(answers[0].answered);
    EXPECT_FALSE(answers[1].answered);
    EXPECT_TRUE(answers[2].answered);
}

// Device workers probe from several threads at once, each with requests of its
// own in flight; every one hears its own answer, and the heap the system's
// completions write near stays whole.
TEST(ProbeWindows, ThreadsProbingAtOnceEachHearTheirOwnAnswers) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> unanswered{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            const QByteArray address = "127.0.0." + QByteArray::number(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                if (!PingHosts({address, "127.0.0.9"}, 1000).front()) {
                    ++unanswered;
                }
            }
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads) {
        thread->wait();
    }
    EXPECT_EQ(unanswered, 0);
}
