#include "transfer/Probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <ctime>

#include "transfer/EchoChannel.h"

namespace {

uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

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
        probe.counter = TakeCounter();
        channel.Send(probe, BuildEchoRequest(probe.counter, TickCount()));
    }
    channel.Wait(probes, deadline);
    for (size_t i = 0; i < probes.size(); ++i) {
        answered[positions[i]] = probes[i].answered;
    }
    return answered;
}

bool CanPing() {
    // The socket the probes share where it is open, else a socket of its own.
    const EchoChannel channel;
    return channel.open();
}
