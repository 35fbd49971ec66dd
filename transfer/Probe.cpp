#include "transfer/Probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QtEndian>
#include <atomic>
#include <chrono>
#include <ctime>

#include "transfer/EchoChannel.h"
#include "transfer/IcmpSocket.h"

namespace probe {
namespace {

// Identifier and sequence counters always advance together, so one atomic
// serves both and parallel probes never share a number.
std::atomic<int32_t> g_counter{1};

constexpr uint8_t kEchoRequest = 8;

uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

QByteArray BuildEchoRequest(int32_t counter, uint32_t tick) {
    QByteArray request(kRequestSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(request.data());
    bytes[0] = kEchoRequest;
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(counter), bytes + 4);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(counter), bytes + 6);
    qToLittleEndian<uint32_t>(tick, bytes + 12);
    for (int i = 0; i < 32; ++i) {
        bytes[16 + i] = static_cast<uint8_t>(0x20 + i);
    }
    qToLittleEndian<uint16_t>(InternetChecksum(request), bytes + 2);
    return request;
}

uint16_t InternetChecksum(const QByteArray& bytes) {
    uint32_t sum = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        sum += qFromLittleEndian<uint16_t>(data + i);
    }
    if (i < bytes.size()) {
        sum += data[i];
    }
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

timeval SplitTimeout(int timeoutMs) { return timeval{timeoutMs / 1000, (timeoutMs % 1000) * 1000}; }

int32_t PeekCounter() { return g_counter.load(); }

}  // namespace probe

bool PingHost(const QByteArray& address, int timeoutMs) {
    return PingHosts({address}, timeoutMs).front();
}

std::vector<bool> PingHosts(const std::vector<QByteArray>& addresses, int timeoutMs) {
    using namespace probe;
    std::vector<bool> answered(addresses.size(), false);
    std::vector<EchoProbe> probes;
    std::vector<size_t> positions;
    for (size_t i = 0; i < addresses.size(); ++i) {
        in_addr destination{};
        if (inet_pton(AF_INET, addresses[i].constData(), &destination) == 1 &&
            destination.s_addr != INADDR_BROADCAST) {
            probes.push_back({destination.s_addr});
            positions.push_back(i);
        }
    }
    if (probes.empty()) {
        return answered;
    }
    EchoChannel channel;
    if (!channel.open()) {
        return answered;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (EchoProbe& probe : probes) {
        probe.counter = g_counter.fetch_add(1);
        channel.Send(probe, BuildEchoRequest(probe.counter, TickCount()));
    }
    channel.Wait(probes, deadline);
    for (size_t i = 0; i < probes.size(); ++i) {
        answered[positions[i]] = probes[i].answered;
    }
    return answered;
}

bool CanPing() {
    const IcmpSocket socket = OpenIcmpSocket();
    if (socket.fd < 0) {
        return false;
    }
    ::close(socket.fd);
    return true;
}
