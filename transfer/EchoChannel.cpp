#include "transfer/EchoChannel.h"

#include <linux/icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "relay/PingRelayRules.h"
#include "transfer/EchoPace.h"
#include "transfer/IcmpSocket.h"
#include "transfer/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kEchoReply = 0;
constexpr int kReceiveSize = 324;
constexpr int kReceiveBuffer = 1 << 20;  // room for the replies of many probes at once

// The pace on a socket of the process's own: 40,000 requests a second at most
// (about 34 Mbit/s of Ethernet frames), so that 10,000 devices are asked
// within a quarter of a second.
constexpr EchoLimits kOwnSocket{std::chrono::microseconds(25), 256, 2048,
                                std::chrono::nanoseconds(0)};
// The relay's rules (PingRelayRules.h). A request the probe gives up on stays
// in flight for the relay until its reply wait ends, counted from a moment a
// little after the request left here.
constexpr EchoLimits kRelay{
    std::chrono::nanoseconds(ping_relay::kIntervalNs), ping_relay::kBurst, ping_relay::kMaxInFlight,
    std::chrono::nanoseconds(ping_relay::kReplyWaitNs) + std::chrono::milliseconds(5)};

struct Datagram {
    std::array<uint8_t, kReceiveSize> bytes{};
    ssize_t size = 0;
    in_addr_t from = 0;
    Clock::time_point arrived;
};

struct Awaited {
    EchoProbe* probe;
    std::vector<EchoProbe*>* answered;  // where its holder hears of its answer
};

// What the holders share; guarded by mutex.
struct Channel {
    std::mutex mutex;
    std::condition_variable changed;
    IcmpSocket socket;
    int holders = 0;
    bool reading = false;  // one holder at a time reads for all of them
    std::optional<EchoPace> pace;
    // By the low 16 bits of the counter, which every reply carries as its
    // sequence number.
    std::unordered_multimap<uint16_t, Awaited> awaited;
};

// Never destroyed, so that a probe still in flight while the process exits
// finds it in place.
Channel& Shared() {
    static Channel* channel = new Channel;
    return *channel;
}

uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A raw socket is told to pass on echo replies only, and every socket gets a
// receive buffer for many replies (as far as the process may raise it).
void PrepareForSharing(const IcmpSocket& socket) {
    if (socket.raw && !socket.relayed) {  // the relay filters its own socket
        const icmp_filter onlyReplies{~(1u << kEchoReply)};
        ::setsockopt(socket.fd, SOL_RAW, ICMP_FILTER, &onlyReplies, sizeof onlyReplies);
    }
    if (::setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer,
                     sizeof kReceiveBuffer) != 0) {
        ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    }
}

// Waits until `until` at most for the socket to become readable, then takes
// all that has arrived. False when the wait itself failed.
bool ReadArrived(const IcmpSocket& socket, Clock::time_point until,
                 std::vector<Datagram>& arrived) {
    const auto wait = std::max(Clock::duration(0), until - Clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec limit{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
    pollfd readable{socket.fd, POLLIN, 0};
    const int ready = ::ppoll(&readable, 1, &limit, nullptr);
    if (ready < 0) {
        return errno == EINTR;
    }
    const Clock::time_point now = Clock::now();
    for (;;) {
        Datagram datagram;
        sockaddr_in from{};
        datagram.size =
            ReceiveIcmp(socket, datagram.bytes.data(), datagram.bytes.size(), MSG_DONTWAIT, &from);
        if (datagram.size < 0) {
            return true;
        }
        datagram.from = from.sin_addr.s_addr;
        datagram.arrived = now;
        arrived.push_back(datagram);
    }
}

// The ICMP message of a datagram: a raw socket delivers the IPv4 header too.
// Empty when the datagram holds no whole echo reply header.
std::pair<const uint8_t*, ssize_t> EchoReply(const Datagram& datagram, bool raw) {
    const uint8_t* data = datagram.bytes.data();
    ssize_t size = datagram.size;
    if (raw) {
        const int headerSize = size < 20 ? 0 : (data[0] & 0x0F) * 4;
        if (headerSize < 20 || size < headerSize || data[9] != IPPROTO_ICMP) {
            return {nullptr, 0};
        }
        data += headerSize;
        size -= headerSize;
    }
    if (size < 8 || data[0] != kEchoReply || data[1] != 0) {
        return {nullptr, 0};
    }
    return {data, size};
}

// Whether an echo reply answers a probe: from the address asked, with its
// numbers. A raw socket receives any program's replies, so the identifier is
// checked; on a datagram socket the kernel sets and filters the identifier
// itself.
bool Answers(in_addr_t from, const uint8_t* reply, bool raw, const EchoProbe& probe) {
    const auto number = static_cast<uint16_t>(probe.counter);
    return from == probe.address && (!raw || qFromLittleEndian<uint16_t>(reply + 4) == number) &&
           qFromLittleEndian<uint16_t>(reply + 6) == number;
}

bool Forget(Channel& channel, const EchoProbe& probe) {
    auto [first, last] = channel.awaited.equal_range(static_cast<uint16_t>(probe.counter));
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second.probe == &probe) {
            channel.awaited.erase(entry);
            return true;
        }
    }
    return false;
}

}  // namespace

EchoChannel::EchoChannel() {
    Channel& channel = Shared();
    std::lock_guard lock(channel.mutex);
    if (channel.holders == 0) {
        channel.socket = OpenIcmpSocket();
        if (channel.socket.fd < 0) {
            return;
        }
        PrepareForSharing(channel.socket);
        channel.pace.emplace(channel.socket.relayed ? kRelay : kOwnSocket);
    }
    ++channel.holders;
    m_open = true;
}

EchoChannel::~EchoChannel() {
    if (!m_open) {
        return;
    }
    Channel& channel = Shared();
    std::lock_guard lock(channel.mutex);
    const Clock::time_point now = Clock::now();
    std::erase_if(channel.awaited, [&](const auto& entry) {
        if (entry.second.answered != &m_answered) {
            return false;
        }
        channel.pace->GivenUp(entry.second.probe->sentAt, now);
        return true;
    });
    if (--channel.holders == 0) {
        ::close(channel.socket.fd);
        channel.socket = {};
        channel.pace.reset();
        channel.awaited.clear();
    }
}

size_t EchoChannel::MaxInFlight() const {
    Channel& channel = Shared();
    std::lock_guard lock(channel.mutex);
    return channel.pace->limits().maxInFlight;
}

Clock::time_point EchoChannel::NextSend() const {
    Channel& channel = Shared();
    std::lock_guard lock(channel.mutex);
    return channel.pace->Next(Clock::now(), channel.awaited.size());
}

EchoChannel::Sent EchoChannel::Send(EchoProbe& probe) {
    Channel& channel = Shared();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = probe.address;
    std::lock_guard lock(channel.mutex);
    const Clock::time_point now = Clock::now();
    if (channel.pace->Next(now, channel.awaited.size()) > now) {
        return Sent::NotYet;
    }
    probe.counter = probe::TakeCounter();
    const QByteArray request = probe::BuildEchoRequest(probe.counter, TickCount());
    // Awaited before the request leaves, so that no reply can come too early.
    const auto entry =
        channel.awaited.emplace(static_cast<uint16_t>(probe.counter), Awaited{&probe, &m_answered});
    probe.sentAt = now;
    if (SendIcmp(channel.socket, request.constData(), request.size(), target) != request.size()) {
        channel.awaited.erase(entry);
        return Sent::Failed;
    }
    channel.pace->Sent(now);
    return Sent::Out;
}

bool EchoChannel::GiveUp(EchoProbe& probe) {
    Channel& channel = Shared();
    std::lock_guard lock(channel.mutex);
    if (!Forget(channel, probe)) {
        std::erase(m_answered, &probe);
        return false;
    }
    channel.pace->GivenUp(probe.sentAt, Clock::now());
    return true;
}

bool EchoChannel::Await(Clock::time_point until, std::vector<EchoProbe*>& answered) {
    Channel& channel = Shared();
    std::unique_lock lock(channel.mutex);
    bool read = true;
    if (!m_answered.empty()) {
        // Answers taken in by another holder's read are handed over at once.
    } else if (channel.reading) {
        channel.changed.wait_until(lock, until);
    } else {
        channel.reading = true;
        lock.unlock();
        std::vector<Datagram> arrived;
        read = ReadArrived(channel.socket, until, arrived);
        lock.lock();
        channel.reading = false;
        for (const Datagram& datagram : arrived) {
            const auto [reply, size] = EchoReply(datagram, channel.socket.raw);
            if (reply == nullptr) {
                continue;
            }
            auto [first, last] =
                channel.awaited.equal_range(qFromLittleEndian<uint16_t>(reply + 6));
            for (auto entry = first; entry != last; ++entry) {
                EchoProbe& probe = *entry->second.probe;
                if (Answers(datagram.from, reply, channel.socket.raw, probe)) {
                    probe.answeredAt = datagram.arrived;
                    entry->second.answered->push_back(&probe);
                    channel.awaited.erase(entry);
                    break;
                }
            }
        }
        channel.changed.notify_all();
    }
    answered.swap(m_answered);
    m_answered.clear();
    return read;
}
