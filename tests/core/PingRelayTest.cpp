#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <poll.h>
#include <sys/statvfs.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "relay/PingRelayRules.h"
#include "support/Isolation.h"
#include "transfer/PingRelay.h"
#include "transfer/Probe.h"

using namespace ping_relay;

namespace {

QByteArray Bytes(const QByteArray& hex) { return QByteArray::fromHex(hex); }

bool MayRelay(const QByteArray& message) {
    return MayRelayRequest(reinterpret_cast<const uint8_t*>(message.constData()), message.size());
}

int ReplyIdentifier(const QByteArray& packet) {
    return EchoReplyIdentifier(reinterpret_cast<const uint8_t*>(packet.constData()), packet.size());
}

}  // namespace

TEST(PingRelay, SendsOnlyEchoRequestsOfASensibleSizeToUnicastAddresses) {
    const QByteArray echo = probe::BuildEchoRequest(7, 0);
    // An ICMP message with its checksum, so that only the case's point counts.
    const auto icmp = [](QByteArray message) {
        if (message.size() >= 4) {
            message[2] = message[3] = 0;
            qToLittleEndian<uint16_t>(probe::InternetChecksum(message), message.data() + 2);
        }
        return message;
    };
    const struct {
        QByteArray message;
        bool relayed;
    } cases[] = {
        {Bytes("7f000001") + echo, true},
        {Bytes("0a000007") + echo, true},
        {Bytes("7f000001") + icmp(Bytes("0800") + QByteArray(1022, 'x')), true},
        {Bytes("7f000001") + icmp(Bytes("0800") + QByteArray(1023, 'x')), false},  // too long
        {Bytes("7f000001") + icmp(Bytes("08000000000000")), false},      // no whole header
        {Bytes("7f000001") + icmp(Bytes("0d00") + echo.mid(2)), false},  // timestamp request
        {Bytes("7f000001") + icmp(Bytes("0801") + echo.mid(2)), false},  // another code
        {Bytes("7f000001") + icmp(Bytes("0000") + echo.mid(2)), false},  // a reply
        {Bytes("e0000001") + echo, false},                               // multicast
        {Bytes("ffffffff") + echo, false},                               // broadcast
        {Bytes("00000000") + echo, false},                               // this network
        {Bytes("7f0000"), false},
    };
    for (const auto& [message, relayed] : cases) {
        EXPECT_EQ(MayRelay(message), relayed) << message.toHex().toStdString();
    }
}

TEST(PingRelay, PassesBackOnlyEchoReplies) {
    const QByteArray header = Bytes("4500004c00000000400100007f0000017f000001");
    const QByteArray withOptions = Bytes("4600005000000000400100007f0000017f00000101010101");
    const QByteArray reply = Bytes("000000003412ffff");
    EXPECT_EQ(ReplyIdentifier(header + reply), qFromLittleEndian<uint16_t>("\x34\x12"));
    EXPECT_EQ(ReplyIdentifier(withOptions + reply), qFromLittleEndian<uint16_t>("\x34\x12"));
    EXPECT_EQ(ReplyIdentifier(header + Bytes("030100003412ffff")), -1);  // unreachable
    EXPECT_EQ(ReplyIdentifier(header + Bytes("080000003412ffff")), -1);  // a request
    EXPECT_EQ(ReplyIdentifier(header + reply.left(7)), -1);
    QByteArray tcp = header + reply;
    tcp[9] = 6;
    EXPECT_EQ(ReplyIdentifier(tcp), -1);
}

TEST(PingRelay, RelaysOnlyRequestsWhoseChecksumHolds) {
    const QByteArray request = Bytes("7f000001") + probe::BuildEchoRequest(7, 0);
    EXPECT_TRUE(MayRelay(request));
    for (const int at : {6, 7, 20, 51}) {  // the checksum itself, and the payload
        QByteArray damaged = request;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        EXPECT_FALSE(MayRelay(damaged)) << at;
    }
    // A new identifier comes with its checksum.
    QByteArray renamed = request;
    SetIdentifier(reinterpret_cast<uint8_t*>(renamed.data()) + kAddressSize, renamed.size() - 4,
                  0x9999);
    EXPECT_TRUE(MayRelay(renamed));
    EXPECT_EQ(Identifier(reinterpret_cast<const uint8_t*>(renamed.constData()) + 4), 0x9999);
}

// The relay's identifiers: unique in flight, each passing back one reply, from
// the address asked, under the caller's own identifier.
TEST(PingRelay, PassesBackOnlyTheReplyToItsOwnIdentifierFromTheAddressAsked) {
    const uint32_t asked = htonl(0x0a000001), other = htonl(0x0a000002);
    Caller caller;
    const int64_t now = 1'000'000'000;
    const uint16_t first = caller.Send(asked, 7, 500, now);
    const uint16_t second = caller.Send(asked, 7, 500, now);
    EXPECT_EQ(first, 500);
    EXPECT_NE(second, first);
    EXPECT_EQ(caller.Reply(7, asked, now), -1);  // the caller's identifier is not on the wire
    EXPECT_EQ(caller.Reply(first, other, now), -1);
    EXPECT_EQ(caller.Reply(first, asked, now), 7);
    EXPECT_EQ(caller.Reply(first, asked, now), -1);  // once
    EXPECT_EQ(caller.InFlight(), 1u);
    // A reply later than the relay waits finds nothing.
    EXPECT_EQ(caller.Reply(second, asked, now + kReplyWaitNs), -1);
    EXPECT_EQ(caller.InFlight(), 0u);
    const uint16_t wrapped = caller.Send(asked, 8, 0xFFFF, now + kReplyWaitNs);
    EXPECT_EQ(caller.Send(asked, 8, 0xFFFF, now + kReplyWaitNs),
              static_cast<uint16_t>(wrapped + 1));
}

TEST(PingRelay, KeepsACallerToPingsPace) {
    const uint32_t address = htonl(0x0a000001);
    Caller caller;
    int64_t now = 5'000'000'000;
    // A burst, then one request per interval.
    for (int sent = 0; sent < kBurst; ++sent) {
        ASSERT_TRUE(caller.MaySend(now)) << sent;
        caller.Send(address, 1, 0, now);
    }
    EXPECT_FALSE(caller.MaySend(now));
    EXPECT_GT(caller.Wait(now), 0);
    EXPECT_LE(caller.Wait(now), kIntervalNs + 1);
    EXPECT_FALSE(caller.MaySend(now + kIntervalNs / 2));
    EXPECT_TRUE(caller.MaySend(now + kIntervalNs));
    // Sent on time for long, never faster than one per interval on average.
    int sent = 0;
    const int64_t start = now;
    for (; now < start + 100 * kIntervalNs; now += kIntervalNs / 4) {
        for (; caller.MaySend(now); ++sent) {
            caller.Reply(caller.Send(address, 1, 0, now), address, now);
        }
    }
    EXPECT_LE(sent, 100);
    EXPECT_GE(sent, 99);
    // Unanswered requests in flight hold the caller back until they expire.
    Caller silent;
    now = 0;
    size_t inFlight = 0;
    for (; now < kReplyWaitNs / 2; now += kIntervalNs) {
        if (silent.MaySend(now)) {
            silent.Send(address, 1, static_cast<uint16_t>(inFlight++), now);
        }
    }
    EXPECT_EQ(silent.InFlight(), kMaxInFlight);
    EXPECT_FALSE(silent.MaySend(now));
    EXPECT_GE(silent.Wait(now), kReplyWaitNs / 2);
    EXPECT_TRUE(silent.MaySend(kReplyWaitNs + kIntervalNs * kBurst));
}

namespace {

constexpr uint16_t kAsked = 0x4242;
constexpr uint16_t kForeign = 0x4343;

QByteArray Message(uint8_t type, uint16_t identifier) {
    QByteArray message = probe::BuildEchoRequest(identifier, 0);
    message[0] = static_cast<char>(type);
    message[2] = message[3] = 0;
    qToLittleEndian<uint16_t>(probe::InternetChecksum(message), message.data() + 2);
    return message;
}

sockaddr_in Loopback() {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

// The identifier of the next echo reply through the channel, or -1.
int NextReply(int channel) {
    pollfd readable{channel, POLLIN, 0};
    if (::poll(&readable, 1, 1000) != 1) {
        return -1;
    }
    uint8_t packet[1500];
    sockaddr_in from{};
    const ssize_t size = ReceiveFrom(channel, packet, sizeof packet, 0, &from);
    return size > 0 && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK)
               ? EchoReplyIdentifier(packet, size)
               : -1;
}

// The next message a raw socket sees that is not a reply: its ICMP type and
// identifier, or nothing within a second.
std::optional<std::pair<int, uint16_t>> NextOutgoing(int observer) {
    for (;;) {
        pollfd readable{observer, POLLIN, 0};
        uint8_t packet[1500];
        if (::poll(&readable, 1, 1000) != 1) {
            return std::nullopt;
        }
        const ssize_t size = ::recv(observer, packet, sizeof packet, 0);
        const size_t headerSize = (packet[0] & 0x0F) * 4u;
        if (size >= static_cast<ssize_t>(headerSize + 8) && packet[headerSize] != 0) {
            return std::pair{int{packet[headerSize]}, Identifier(packet + headerSize)};
        }
    }
}

int NextOutgoingType(int observer) {
    const auto outgoing = NextOutgoing(observer);
    return outgoing ? outgoing->first : -1;
}

// Gives up root and ping rights, with datagram ICMP sockets closed to every
// group of this network namespace. False when that cannot be
// arranged here.
bool BecomeNobodyWithoutPingRights() {
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0";
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
        return false;
    }
    return ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP) < 0 &&
           ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP) < 0;
}

// Through the relay, with a raw socket opened before giving up root watching
// the loopback. Exit codes: 0 all well, 77 cannot be arranged here, others name
// the failure.
int PingThroughTheRelay(const std::string& relay) {
    if (!EnterOwnNetworkNamespace()) {
        return 77;
    }
    const int observer = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (observer < 0 || !BecomeNobodyWithoutPingRights()) {
        return 77;
    }
    ping_relay::testing::SetProgram(relay);
    const int channel = Open();
    if (channel < 0) {
        return 1;
    }
    const sockaddr_in loopback = Loopback();
    const QByteArray request = Message(8, kAsked);
    if (SendTo(channel, request.constData(), request.size(), loopback) != request.size() ||
        NextReply(channel) != kAsked) {
        return 2;
    }
    // Replies that the relay did not ask for stay with it, even those that
    // carry the caller's own identifier.
    for (uint16_t identifier : {kForeign, kAsked}) {
        const QByteArray reply = Message(0, identifier);
        ::sendto(observer, reply.constData(), reply.size(), 0,
                 reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
    }
    if (NextReply(channel) != -1) {
        return 3;
    }
    // Only echo requests go out.
    while (NextOutgoingType(observer) != -1) {
    }
    const QByteArray timestamp = Message(13, kAsked);
    SendTo(channel, timestamp.constData(), timestamp.size(), loopback);
    SendTo(channel, request.constData(), request.size(), loopback);
    if (NextOutgoingType(observer) != 8) {
        return 4;
    }
    // A flood leaves at ping's pace: the requests after the first burst no
    // faster than one per interval.
    while (NextOutgoingType(observer) != -1) {
    }
    constexpr int kFlood = 100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i) {
        SendTo(channel, request.constData(), request.size(), loopback);
    }
    for (int i = 0; i < kFlood; ++i) {
        if (NextOutgoingType(observer) != 8) {
            return 5;
        }
    }
    if (std::chrono::steady_clock::now() - start <
        std::chrono::nanoseconds((kFlood - kBurst - 1) * kIntervalNs)) {
        return 6;
    }
    ::close(channel);
    return 0;
}

// The probe without ping rights: the relay serves, and loses none of the
// replies to a whole list probed at once. Exit codes as above.
int ProbeThroughTheRelay(const std::string& relay) {
    if (!EnterOwnNetworkNamespace() || !BecomeNobodyWithoutPingRights()) {
        return 77;
    }
    ping_relay::testing::SetProgram(relay);
    if (!CanPing()) {
        return 1;
    }
    std::vector<QByteArray> addresses;
    for (int host = 1; host <= 254; ++host) {
        addresses.push_back("127.0.1." + QByteArray::number(host));
    }
    const int32_t before = probe::PeekCounter();
    const std::vector<bool> answered = PingHosts(addresses, 1000);
    if (std::count(answered.begin(), answered.end(), true) != 254) {
        return 2;
    }
    return probe::PeekCounter() == before + 254 ? 0 : 3;
}

// Where nothing answers pings: the relay sends no request whose checksum fails,
// and passes back the reply to its request only from the address asked. The
// replies are sent by root's raw sockets, opened before giving up root. Exit
// codes: 0 all well, 77 cannot be arranged here, others name the failure.
int RelayInSilentNamespace(const std::string& relay) {
    if (!EnterOwnNetworkNamespace()) {
        return 77;
    }
    std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1";
    const int observer = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    int repliers[2] = {::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP),
                       ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP)};
    const char* sources[2] = {"127.0.0.2", "127.0.0.1"};
    for (int i = 0; i < 2; ++i) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, sources[i], &source.sin_addr);
        ::bind(repliers[i], reinterpret_cast<const sockaddr*>(&source), sizeof source);
    }
    if (observer < 0 || repliers[0] < 0 || repliers[1] < 0 || !BecomeNobodyWithoutPingRights()) {
        return 77;
    }
    ping_relay::testing::SetProgram(relay);
    const int channel = Open();
    if (channel < 0) {
        return 1;
    }
    const sockaddr_in loopback = Loopback();
    QByteArray damaged = Message(8, kAsked);
    damaged[20] = static_cast<char>(damaged[20] ^ 0x01);
    SendTo(channel, damaged.constData(), damaged.size(), loopback);
    if (NextOutgoing(observer)) {
        return 2;
    }
    const QByteArray request = Message(8, kAsked);
    SendTo(channel, request.constData(), request.size(), loopback);
    const auto outgoing = NextOutgoing(observer);
    if (!outgoing || outgoing->first != 8) {
        return 3;
    }
    // The relay's own identifier, from another address, then from the address asked.
    const QByteArray reply = Message(0, outgoing->second);
    for (int i = 0; i < 2; ++i) {
        ::sendto(repliers[i], reply.constData(), reply.size(), 0,
                 reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
        const int passed = NextReply(channel);
        if (passed != (i == 0 ? -1 : kAsked)) {
            return 4 + i;
        }
    }
    ::close(channel);
    return 0;
}

// Through the relay, devices that do not answer hold its requests in flight
// for its whole reply wait, longer than the probe's time-out: the devices after
// them must still have their whole time-out from when their requests leave.
int ProbeThroughTheRelayPastSilentDevices(const std::string& relay) {
    if (!EnterOwnNetworkNamespace() ||
        std::system("nft add table ip silent && nft add chain ip silent input "
                    "'{ type filter hook input priority 0; }' && nft add rule ip silent input "
                    "ip daddr 127.0.2.0/24 icmp type echo-request drop 2>/dev/null") != 0 ||
        !BecomeNobodyWithoutPingRights()) {
        return 77;
    }
    ping_relay::testing::SetProgram(relay);
    std::vector<QByteArray> addresses;
    for (const char* network : {"127.0.2.", "127.0.3."}) {
        for (int host = 1; host <= 100; ++host) {
            addresses.push_back(network + QByteArray::number(host));
        }
    }
    const std::vector<bool> answered = PingHosts(addresses, 1000);
    for (size_t i = 0; i < answered.size(); ++i) {
        if (answered[i] != (i >= 100)) {
            return i < 100 ? 1 : 2;
        }
    }
    return 0;
}

// A copy of the relay with its capability, where nobody may run it.
class RelayWithRights : public ::testing::Test {
protected:
    void SetUp() override {
        const QDir bin = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).dir();
        const QDir folder(bin.filePath("relay-with-rights"));
        folder.mkpath(".");
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        m_relay = folder.filePath(kProgramName);
        QFile::remove(m_relay);
        ASSERT_TRUE(QFile::copy(bin.filePath(kProgramName), m_relay));
        struct statvfs mount {};
        const QByteArray command =
            "setcap cap_net_raw+ep '" + m_relay.toLocal8Bit() + "' 2>/dev/null";
        if (::statvfs(folder.path().toLocal8Bit(), &mount) != 0 || (mount.f_flag & ST_NOSUID) ||
            std::system(command.constData()) != 0) {
            GTEST_SKIP() << "cannot give a program a capability here";
        }
    }
    void TearDown() override { QFile::remove(m_relay); }

    // Runs a check in a child process with this relay: it passes with 0,
    // cannot be arranged here with 77, and fails with a code that `codes` names.
    void ExpectInChildWithRelay(int (*check)(const std::string&), const char* codes) {
        const std::string relay = m_relay.toStdString();
        const int status = InChild([&] { return check(relay); });
        if (status == 77) {
            GTEST_SKIP() << "cannot take ping rights away or drop pings (nft) here";
        }
        EXPECT_EQ(status, 0) << codes;
    }

    QString m_relay;
};

}  // namespace

TEST_F(RelayWithRights, AProcessWithoutPingRightsPingsThroughItAndNoMore) {
    ExpectInChildWithRelay(
        PingThroughTheRelay,
        "1: no relay, 2: no reply through it, 3: passed a reply to another's "
        "request, 4: sent a message that is no echo request, 5: lost a request of a flood, 6: "
        "sent a flood faster than ping would");
}

TEST_F(RelayWithRights, TheProbeFallsBackToItAndLosesNoReply) {
    ExpectInChildWithRelay(ProbeThroughTheRelay,
                           "1: CanPing answered false, 2: a device that answered was missed, "
                           "3: counters moved wrongly");
}

TEST_F(RelayWithRights,
       SendsOnlyRequestsWhoseChecksumHoldsAndPassesRepliesOnlyFromTheAddressAsked) {
    ExpectInChildWithRelay(RelayInSilentNamespace,
                           "1: no relay, 2: sent a request whose checksum fails, 3: did not send "
                           "a sound request, 4: passed a reply from another address, 5: did not "
                           "pass the reply from the address asked");
}

TEST_F(RelayWithRights, DevicesAfterSilentOnesHaveTheirWholeWait) {
    ExpectInChildWithRelay(ProbeThroughTheRelayPastSilentDevices,
                           "1: a silent device answered, 2: an answering device was missed");
}
