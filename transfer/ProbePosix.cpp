#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <ctime>

#include "transfer/EchoChannel.h"
#include "transfer/Probe.h"

namespace {

uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

std::vector<EchoAnswer> PingHostsTimed(const std::vector<QByteArray>& addresses, int timeoutMs,
                                       const EchoWatch& watch) {
    using namespace probe;
    std::vector<EchoAnswer> answers(addresses.size());
    std::vector<EchoProbe> probes;
    std::vector<size_t> positions;
    for (size_t i = 0; i < addresses.size(); ++i) {
        in_addr destination{};
        if (inet_pton(AF_INET, addresses[i].constData(), &destination) == 1 &&
            destination.s_addr != INADDR_BROADCAST) {
            EchoProbe probe;
            probe.address = destination.s_addr;
            probes.push_back(probe);
            positions.push_back(i);
        }
    }
    if (probes.empty()) {
        return answers;
    }
    EchoChannel channel;
    if (!channel.open()) {
        return answers;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (EchoProbe& probe : probes) {
        probe.counter = TakeCounter();
        channel.Send(probe, BuildEchoRequest(probe.counter, TickCount()));
    }
    const auto answered = [&](EchoProbe& probe) {
        const size_t index = positions[static_cast<size_t>(&probe - probes.data())];
        answers[index] = {
            true,
            std::chrono::duration<double, std::milli>(probe.answeredAt - probe.sentAt).count()};
        if (watch.answered) {
            watch.answered(index, answers[index]);
        }
    };
    channel.Wait(probes, deadline, answered, watch.keepWaiting);
    return answers;
}

bool CanPing() {
    // The socket the probes share where it is open, else a socket of its own.
    const EchoChannel channel;
    return channel.open();
}
