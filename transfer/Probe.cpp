#include "transfer/Probe.h"

#include <QtEndian>
#include <atomic>

#include "relay/InternetChecksum.h"

// The request, the counters and what follows from PingHostsTimed, the same on
// every system; PingHostsTimed and CanPing are in ProbePosix.cpp and
// ProbeWindows.cpp.

namespace probe {
namespace {

// Identifier and sequence counters always advance together, so one atomic
// serves both and parallel probes never share a number.
std::atomic<int32_t> g_counter{1};

constexpr uint8_t kEchoRequest = 8;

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
    return ping_relay::Checksum(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                static_cast<size_t>(bytes.size()));
}

int32_t PeekCounter() { return g_counter.load(); }

int32_t TakeCounter() { return g_counter.fetch_add(1); }

}  // namespace probe

bool PingHost(const QByteArray& address, int timeoutMs) {
    return PingHosts({address}, timeoutMs).front();
}

std::vector<bool> PingHosts(const std::vector<QByteArray>& addresses, int timeoutMs) {
    const std::vector<EchoAnswer> answers = PingHostsTimed(addresses, timeoutMs);
    std::vector<bool> answered(answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        answered[i] = answers[i].answered;
    }
    return answered;
}

bool AssumeAnswered(const QByteArray& /*address*/, int /*timeoutMs*/) { return true; }
