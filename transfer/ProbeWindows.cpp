// The probe on Windows: IcmpSendEcho2 from iphlpapi, which needs no
// administrator rights. The system writes the 8-byte header itself, with an
// identifier and sequence number of its own, and sends the 40 bytes after it
// as they are on every system; the counters advance as on every system.

#include <winsock2.h>
#include <ws2tcpip.h>
// In this order, after winsock2.h:
#include <iphlpapi.h>
#include <icmpapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "transfer/Probe.h"

namespace {

constexpr int kHeaderSize = 8;
constexpr std::chrono::milliseconds kWaitSlice{50};

using Clock = std::chrono::steady_clock;

// One probe on a handle of its own: the round-trip time when the matching
// echo reply came, else nothing.
std::optional<double> Echo(uint32_t destination, int timeoutMs) {
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const QByteArray data =
        probe::BuildEchoRequest(probe::TakeCounter(), GetTickCount()).mid(kHeaderSize);
    // Room for the reply record, the echoed data and an ICMP error message.
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + data.size() + 8 + 256);
    const auto sent = Clock::now();
    const DWORD replies = IcmpSendEcho2(
        icmp, nullptr, nullptr, nullptr, destination, const_cast<char*>(data.constData()),
        static_cast<WORD>(data.size()), nullptr, reply.data(), static_cast<DWORD>(reply.size()),
        static_cast<DWORD>(std::max(timeoutMs, 0)));
    const auto received = Clock::now();
    IcmpCloseHandle(icmp);
    if (replies == 0 || reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data())->Status != IP_SUCCESS) {
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(received - sent).count();
}

// What the probes' threads hand to the caller's thread. Shared, so that a
// caller who stops waiting can leave threads still blocked in the system.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<EchoAnswer> answers;
    std::vector<bool> finished;
    size_t pending = 0;
};

}  // namespace

std::vector<EchoAnswer> PingHostsTimed(const std::vector<QByteArray>& addresses, int timeoutMs,
                                       const EchoWatch& watch) {
    // One thread per probe, so that all wait at once.
    const auto shared = std::make_shared<Answers>();
    shared->answers.resize(addresses.size());
    shared->finished.resize(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        in_addr destination{};
        if (inet_pton(AF_INET, addresses[i].constData(), &destination) != 1 ||
            destination.s_addr == INADDR_BROADCAST) {
            continue;
        }
        ++shared->pending;
        std::thread([shared, i, address = destination.s_addr, timeoutMs] {
            const std::optional<double> rtt = Echo(address, timeoutMs);
            const std::lock_guard lock(shared->mutex);
            shared->answers[i] = {rtt.has_value(), rtt.value_or(0)};
            shared->finished[i] = true;
            --shared->pending;
            shared->arrived.notify_one();
        }).detach();
    }

    // Tells each answer on this thread as it comes, and asks keepWaiting
    // between slices of the wait.
    std::vector<bool> told(addresses.size());
    std::unique_lock lock(shared->mutex);
    while (true) {
        for (size_t i = 0; i < told.size(); ++i) {
            if (shared->finished[i] && !told[i]) {
                told[i] = true;
                if (watch.answered && shared->answers[i].answered) {
                    const EchoAnswer answer = shared->answers[i];
                    lock.unlock();
                    watch.answered(i, answer);
                    lock.lock();
                }
            }
        }
        if (shared->pending == 0) {
            break;
        }
        lock.unlock();
        const bool keepWaiting = !watch.keepWaiting || watch.keepWaiting();
        lock.lock();
        if (!keepWaiting) {
            break;
        }
        shared->arrived.wait_for(lock, kWaitSlice);
    }
    // Answers that came after the caller stopped waiting are not told, so
    // they are not returned either.
    std::vector<EchoAnswer> answers(addresses.size());
    for (size_t i = 0; i < told.size(); ++i) {
        if (told[i]) {
            answers[i] = shared->answers[i];
        }
    }
    return answers;
}

bool CanPing() {
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) {
        return false;
    }
    IcmpCloseHandle(icmp);
    return true;
}
