#include "transfer/EchoChannel.h"

#include <linux/icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>

#include "transfer/IcmpSocket.h"
#include "transfer/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kEchoReply = 0;
constexpr int kReceiveSize = 324;
constexpr int kReceiveBuffer = 1 << 20;  // room for the replies of many probes at once

struct Datagram {
    std::array<uint8_t, kReceiveSize> bytes{};
    ssize_t size = 0;
    in_addr_t from = 0;
};

// What the holders share; guarded by mutex.
struct Channel {
    std::mutex mutex;
    std::condition_variable changed;
    IcmpSocket socket;
    int holders = 0;
    bool reading = false;  // one holder at a time reads for all of them
    std::vector<EchoProbe*> waiting;
};

// Never destroyed, so that a probe still in flight while the process exits
// finds it in place.
Channel& Shared() {
    static Channel* channel = new Channel;
    return *channel;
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

// Waits up to `wait` for the socket to become readable, then takes all that
// has arrived. False when the wait itself failed.
bool ReadArrived(const IcmpSocket& socket, std::chrono::milliseconds wait,
                 std::vector<Datagram>& arrived) {
    const timeval split = probe::SplitTimeout(static_cast<int>(wait.count()));
    const timespec limit{split.tv_sec, split.tv_usec * 1000};
    pollfd readable{socket.fd, POLLIN, 0};
    const int ready = ::ppoll(&readable, 1, &limit, nullptr);
    if (ready < 0) {
        return errno == EINTR;
    }
    for (;;) {
        Datagram datagram;
        sockaddr_in from{};
        datagram.size =
            ReceiveIcmp(socket, datagram.bytes.data(), datagram.bytes.size(), MSG_DONTWAIT, &from);
        if (datagram.size < 0) {
            return true;
        }
        datagram.from = from.sin_addr.s_addr;
        arrived.push_back(datagram);
    }
}

// Whether a datagram is the echo reply to a probe. A raw socket delivers the
// IPv4 header too, and any program's replies, so the identifier is checked; on
// a datagram socket the kernel sets and filters the identifier itself.
bool Answers(const Datagram& datagram, bool raw, const EchoProbe& probe) {
    if (datagram.from != probe.address) {
        return false;
    }
    const uint8_t* data = datagram.bytes.data();
    ssize_t size = datagram.size;
    if (raw) {
        const int headerSize = size < 20 ? 0 : (data[0] & 0x0F) * 4;
        if (headerSize < 20 || size < headerSize || data[9] != IPPROTO_ICMP) {
            return false;
        }
        data += headerSize;
        size -= headerSize;
    }
    if (size < 8 || data[0] != kEchoReply || data[1] != 0) {
        return false;
    }
    const auto number = static_cast<uint16_t>(probe.counter);
    const bool identifierMatches = !raw || qFromLittleEndian<uint16_t>(data + 4) == number;
    return identifierMatches && qFromLittleEndian<uint16_t>(data + 6) == number;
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
    std::erase_if(channel.waiting, [this](EchoProbe* probe) {
        return std::find(m_probes.begin(), m_probes.end(), probe) != m_probes.end();
    });
    if (--channel.holders == 0) {
        ::close(channel.socket.fd);
        channel.socket = {};
    }
}

void EchoChannel::Send(EchoProbe& probe, const QByteArray& request) {
    Channel& channel = Shared();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = probe.address;
    std::lock_guard lock(channel.mutex);
    // Waiting before the request leaves, so that no reply can come too early.
    channel.waiting.push_back(&probe);
    m_probes.push_back(&probe);
    probe.sent =
        SendIcmp(channel.socket, request.constData(), request.size(), target) == request.size();
}

void EchoChannel::Wait(const std::vector<EchoProbe>& probes, Clock::time_point deadline) {
    Channel& channel = Shared();
    const auto pending = [&probes] {
        return std::any_of(probes.begin(), probes.end(),
                           [](const EchoProbe& probe) { return probe.sent && !probe.answered; });
    };
    std::unique_lock lock(channel.mutex);
    while (pending() && Clock::now() < deadline) {
        if (channel.reading) {
            channel.changed.wait_until(lock, deadline);
            continue;
        }
        channel.reading = true;
        lock.unlock();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        std::vector<Datagram> arrived;
        const bool read = ReadArrived(channel.socket, left, arrived);
        lock.lock();
        channel.reading = false;
        for (const Datagram& datagram : arrived) {
            for (EchoProbe* probe : channel.waiting) {
                if (!probe->answered && Answers(datagram, channel.socket.raw, *probe)) {
                    probe->answered = true;
                    break;
                }
            }
        }
        channel.changed.notify_all();
        if (!read) {
            return;
        }
    }
}
