#include <gtest/gtest.h>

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
