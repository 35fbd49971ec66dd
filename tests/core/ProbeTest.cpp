/*
 * Tests the probe: the bytes of an echo request, how its counter reaches the wire, which texts it
 * refuses, and answers from loopback whether pinged singly, from many threads or in one PingHosts
 * batch. PeekCounter is read before and after to show that each probe counts exactly once and a
 * refused text not at all. Two EchoChannel holders show that a reply read by one reaches the
 * other. Checks that need a network namespace, fewer rights or a silent loopback run through
 * InChild, and an exit code of 77 skips the test.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "support/Isolation.h"
#include "transfer/EchoChannel.h"
#include "transfer/PingRelay.h"
#include "transfer/Probe.h"

using namespace probe;

TEST(Probe, EchoRequestOfTheExample) {
    const QByteArray request = BuildEchoRequest(1, 0);
    // Type 08, code 00, checksum 02FD, then the counter's low 16 bits little-endian in both the
    // identifier and the sequence field, eight zero bytes (the second argument, here 0), and 32
    // bytes counting up from 0x20.
    QByteArray expected = QByteArray::fromHex("080002FD01000100") + QByteArray(8, '\0');
    for (int i = 0; i < 32; ++i) {
        expected.append(static_cast<char>(0x20 + i));
    }
    EXPECT_EQ(request, expected);
    // Summing a message with its checksum in place gives 0, which is how these tests confirm a
    // checksum holds.
    EXPECT_EQ(InternetChecksum(request), 0);
}

TEST(Probe, CounterReachesTheWireAsItsLow16Bits) {
    EXPECT_EQ(BuildEchoRequest(2, 0).mid(4, 4), QByteArray::fromHex("02000200"));
    // 65536 has low 16 bits 0, so both fields are 0; 65537 gives 1 in each, and 0x04030201 is
    // written little-endian as 01 02 03 04.
    EXPECT_EQ(BuildEchoRequest(65536, 0).mid(4, 4), QByteArray::fromHex("00000000"));
    EXPECT_EQ(BuildEchoRequest(65537, 0x04030201).mid(4, 12),
              QByteArray::fromHex("010001000000000001020304"));
    EXPECT_EQ(InternetChecksum(BuildEchoRequest(65537, 0x04030201)), 0);
}

TEST(Probe, RefusesTextThatIsNoAddressWithoutCounting) {
    // A counter left unchanged shows that refusal comes before a probe is counted.
    const int32_t before = PeekCounter();
    // No address: three parts, five parts, a name, a hex part and a part above 255; the all-ones
    // broadcast is refused as well.
    for (const char* text : {"", "10.0.0", "1.2.3.4.5", "host.example", "255.255.255.255",
                             "0x7f.0.0.1", "300.1.1.1"}) {
        EXPECT_FALSE(PingHost(text, 50)) << text;
    }
    EXPECT_EQ(PeekCounter(), before);
}

TEST(Probe, LoopbackAnswersAndEachProbeCountsOnce) {
    const int32_t before = PeekCounter();
    EXPECT_TRUE(PingHost("127.0.0.1", 1000));
    EXPECT_TRUE(PingHost("127.0.0.2", 1000));
    EXPECT_EQ(PeekCounter(), before + 2);
}

TEST(Probe, ParallelProbesEachGetTheirOwnReply) {
    const int32_t before = PeekCounter();
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Eight threads of 20 probes each make the 160 answers and counts expected below.
                answered += PingHost("127.0.0.1", 1000) ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(answered, 160);
    EXPECT_EQ(PeekCounter(), before + 160);
}

TEST(Probe, ManyProbesAtOnceLoseNoReply) {
    std::vector<QByteArray> addresses;
    for (int host = 1; host <= 254; ++host) {
        addresses.push_back("127.0.0." + QByteArray::number(host));
    }
    const int32_t before = PeekCounter();
    // All 254 hosts of 127.0.0.x are probed in one call, and each must answer and count once.
    const std::vector<bool> answered = PingHosts(addresses, 1000);
    EXPECT_EQ(std::count(answered.begin(), answered.end(), true), 254);
    EXPECT_EQ(PeekCounter(), before + 254);

    // As a fleet check runs: 64 workers taking the next device of the list,
    // again and again.
    std::atomic<int> next{0}, unanswered{0};
    // 40 rounds over the 254 addresses give 10160 probes; next++ hands each index to exactly one
    // worker, and i % size maps it back to an address.
    const int rounds = 40, probes = rounds * static_cast<int>(addresses.size());
    std::vector<std::thread> workers;
    for (int w = 0; w < 64; ++w) {
        workers.emplace_back([&] {
            for (int i = next++; i < probes; i = next++) {
                unanswered += PingHost(addresses[i % addresses.size()], 1000) ? 0 : 1;
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(unanswered, 0);
}

// One holder's wait reads the replies to another's probes too: the other
// holder hears of its answer at its next wait, or when it gives the probe up.
TEST(Probe, AnAnswerTakenInByAnotherHolderIsToldToItsOwn) {
    in_addr loopback{};
    ASSERT_EQ(inet_pton(AF_INET, "127.0.0.1", &loopback), 1);
    EchoChannel first, second;
    ASSERT_TRUE(first.open() && second.open());
    EchoProbe mine, theirs, late;
    mine.address = theirs.address = late.address = loopback.s_addr;
    ASSERT_EQ(first.Send(mine), EchoChannel::Sent::Out);
    ASSERT_EQ(second.Send(theirs), EchoChannel::Sent::Out);
    ASSERT_EQ(second.Send(late), EchoChannel::Sent::Out);
    // Waiting here lets all three replies arrive before either holder waits, so first's Await
    // reads the other holder's replies too.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all three replies are in
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::vector<EchoProbe*> answered;
    ASSERT_TRUE(first.Await(until, answered));
    // Although it read them, first reports only its own probe.
    EXPECT_EQ(answered, std::vector<EchoProbe*>{&mine});
    // GiveUp returns false because late's reply, read by first, was passed on to second.
    EXPECT_FALSE(second.GiveUp(late)) << "its answer had come";
    ASSERT_TRUE(second.Await(until, answered));
    EXPECT_EQ(answered, std::vector<EchoProbe*>{&theirs});
}

namespace {

// Sends ICMP messages of the given type, identifier and sequence number from
// an address to 127.0.0.1 until stopped, as another program or a router would.
class IcmpSender {
public:
    IcmpSender(uint8_t type, uint16_t identifier, uint16_t sequence,
               const char* from = "127.0.0.1") {
        m_thread = std::thread([=, this] {
            const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
            QByteArray message = BuildEchoRequest(sequence, 0);
            qToLittleEndian<uint16_t>(identifier, message.data() + 4);
            message[0] = static_cast<char>(type);
            message[2] = message[3] = 0;
            qToLittleEndian<uint16_t>(InternetChecksum(message), message.data() + 2);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (!m_stop) {
                ::sendto(fd, message.constData(), message.size(), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(fd);
        });
    }
    // The sender thread runs until its object goes out of scope.
    ~IcmpSender() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// In a network namespace of its own, where the loopback address does not
// answer echo requests. Exit codes: 0 all well, 77 no namespace here.
int ProbeInSilentNamespace() {
    if (!EnterOwnNetworkNamespace()) {
        return 77;
    }
    // Keeps the kernel of this namespace from answering echo requests, so only IcmpSender replies
    // reach the probe.
    std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1";
    const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (raw < 0) {
        return 77;
    }
    ::close(raw);

    if (PingHost("127.0.0.1", 300)) {
        return 1;  // nobody answers here
    }
    {
        // The test takes the counter's low 16 bits as the identifier and sequence the next probe
        // puts on the wire.
        const auto next = static_cast<uint16_t>(PeekCounter());
        const auto other = static_cast<uint16_t>(next + 1000);
        // Four decoys that must not count: a foreign identifier and sequence, a foreign identifier
        // with our sequence, an unreachable with our numbers, and our reply from 127.0.0.2.
        IcmpSender otherProgramsReply(0, other, other);
        IcmpSender ourSequenceOnly(0, other, next);  // another program's ping, as far as it got
        IcmpSender unreachable(3, next, next);
        IcmpSender fromAnotherAddress(0, next, next, "127.0.0.2");
        if (PingHost("127.0.0.1", 300)) {
            return 2;  // fooled by a foreign datagram
        }
    }
    // Read again after the block, because the probe above moved the counter on.
    IcmpSender ourReply(0, static_cast<uint16_t>(PeekCounter()),
                        static_cast<uint16_t>(PeekCounter()));
    return PingHost("127.0.0.1", 1000) ? 0 : 3;
}

}  // namespace

TEST(Probe, OnlyTheMatchingEchoReplyCountsAsAnAnswer) {
    const int status = InChild(ProbeInSilentNamespace);
    if (status == 77) {
        GTEST_SKIP() << "no network namespace or raw socket for this test";
    }
    EXPECT_EQ(status, 0) << "1: answered with nobody there, 2: fooled by a "
                            "foreign datagram, 3: missed its own reply";
}

namespace {

// Without the right to open raw sockets, but allowed datagram ICMP sockets, in a
// namespace of its own. Exit codes: 0 all well, 77 cannot be arranged here.
int ProbeWithoutRawSockets() {
    if (!EnterOwnNetworkNamespace()) {
        return 77;
    }
    // A range from 0 to the highest group lets every group open datagram ICMP sockets.
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 2147483647";
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Capability version 3 takes two data words; CAP_NET_RAW is below 32, so only the first word's
    // effective set is cleared.
    __user_cap_data_struct data[2]{};
    ::syscall(SYS_capget, &header, data);
    data[0].effective &= ~(1u << CAP_NET_RAW);
    if (::syscall(SYS_capset, &header, data) != 0) {
        return 77;
    }
    const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // A raw socket that still opens means the capability was not dropped, so the case cannot be
    // tested here.
    if (raw >= 0) {
        return 77;
    }
    const int32_t before = PeekCounter();
    if (!PingHost("127.0.0.1", 1000)) {
        return 1;
    }
    return PeekCounter() == before + 1 ? 0 : 2;
}

}  // namespace

namespace {

// As an unprivileged user, with datagram ICMP sockets closed to every group, in
// a namespace of its own. Exit codes: 0 all well, 77 cannot be arranged here.
int ProbeWithoutAnyRights() {
    if (!EnterOwnNetworkNamespace()) {
        return 77;
    }
    // A low bound above the high bound closes datagram ICMP sockets to every group.
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0";
    ping_relay::testing::SetProgram("/nonexistent/varnel-ping-relay");  // and no relay either
    const gid_t nobody = 65534;
    // Groups and gid are changed while still root; once the uid is nobody they could no longer be
    // changed.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
        return 77;
    }
    const int32_t before = PeekCounter();
    if (CanPing()) {
        return 1;
    }
    if (PingHost("127.0.0.1", 100)) {
        return 2;
    }
    return PeekCounter() == before ? 0 : 3;
}

}  // namespace

TEST(Probe, NoRightsToPingAreDetected) {
    // CanPing must hold in the parent, so a false answer in the child comes from the rights taken
    // away.
    EXPECT_TRUE(CanPing());
    const int status = InChild(ProbeWithoutAnyRights);
    if (status == 77) {
        GTEST_SKIP() << "cannot become an unprivileged user in a namespace here";
    }
    EXPECT_EQ(status, 0) << "1: CanPing answered true, 2: a probe answered, 3: counters moved";
}

TEST(Probe, DatagramSocketServesWhereRawSocketsAreRefused) {
    const int status = InChild(ProbeWithoutRawSockets);
    if (status == 77) {
        GTEST_SKIP() << "cannot drop raw sockets in a namespace here";
    }
    EXPECT_EQ(status, 0);
}
