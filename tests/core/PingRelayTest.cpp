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
#include <cstdlib>
#include <fstream>

#include "support/Isolation.h"
#include "transfer/PingRelay.h"
#include "transfer/PingRelayRules.h"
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
    const struct {
        QByteArray message;
        bool relayed;
    } cases[] = {
        {Bytes("7f000001") + echo, true},
        {Bytes("0a000007") + echo, true},
        {Bytes("7f000001") + Bytes("0800") + QByteArray(1022, 'x'), true},
        {Bytes("7f000001") + Bytes("0800") + QByteArray(1023, 'x'), false},  // too long
        {Bytes("7f000001") + Bytes("08000000000000"), false},                // no whole header
        {Bytes("7f000001") + Bytes("0d00") + echo.mid(2), false},            // timestamp request
        {Bytes("7f000001") + Bytes("0801") + echo.mid(2), false},            // another code
        {Bytes("7f000001") + Bytes("0000") + echo.mid(2), false},            // a reply
        {Bytes("e0000001") + echo, false},                                   // multicast
        {Bytes("ffffffff") + echo, false},                                   // broadcast
        {Bytes("00000000") + echo, false},                                   // this network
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

// The ICMP type of the next message a raw socket sees that is not a reply.
int NextOutgoingType(int observer) {
    for (;;) {
        pollfd readable{observer, POLLIN, 0};
        uint8_t packet[1500];
        if (::poll(&readable, 1, 1000) != 1) {
            return -1;
        }
        const ssize_t size = ::recv(observer, packet, sizeof packet, 0);
        const size_t headerSize = (packet[0] & 0x0F) * 4u;
        if (size > static_cast<ssize_t>(headerSize) && packet[headerSize] != 0) {
            return packet[headerSize];
        }
    }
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
    // Replies to others' requests stay with the relay; replies to ours pass.
    for (uint16_t identifier : {kForeign, kAsked}) {
        const QByteArray reply = Message(0, identifier);
        ::sendto(observer, reply.constData(), reply.size(), 0,
                 reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
    }
    if (NextReply(channel) != kAsked) {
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

    int InChildWithRelay(int (*check)(const std::string&)) {
        const std::string relay = m_relay.toStdString();
        return InChild([&] { return check(relay); });
    }

    QString m_relay;
};

}  // namespace

TEST_F(RelayWithRights, AProcessWithoutPingRightsPingsThroughItAndNoMore) {
    const int status = InChildWithRelay(PingThroughTheRelay);
    if (status == 77) {
        GTEST_SKIP() << "cannot take ping rights away here";
    }
    EXPECT_EQ(status, 0) << "1: no relay, 2: no reply through it, 3: passed a reply to another's "
                            "request, 4: sent a message that is no echo request";
}

TEST_F(RelayWithRights, TheProbeFallsBackToItAndLosesNoReply) {
    const int status = InChildWithRelay(ProbeThroughTheRelay);
    if (status == 77) {
        GTEST_SKIP() << "cannot take ping rights away here";
    }
    EXPECT_EQ(status, 0) << "1: CanPing answered false, 2: a device that answered was missed, "
                            "3: counters moved wrongly";
}
