// The probe on Windows: IcmpSendEcho2 from iphlpapi, which needs no
// administrator rights. The system writes the 8-byte header itself, with an
// identifier and sequence number of its own, and sends the 40 bytes after it
// as they are on every system; the counters advance as the Part says.

#include <winsock2.h>
#include <ws2tcpip.h>
// In this order, after winsock2.h:
#include <iphlpapi.h>
#include <icmpapi.h>

#include <thread>

#include "transfer/Ipv4Address.h"
#include "transfer/Probe.h"

namespace {

constexpr int kHeaderSize = 8;

// One probe on a handle of its own; true when the matching echo reply came.
bool Echo(uint32_t destination, int timeoutMs) {
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) {
        return false;
    }
    const QByteArray data =
        probe::BuildEchoRequest(probe::TakeCounter(), GetTickCount()).mid(kHeaderSize);
    // Room for the reply record, the echoed data and an ICMP error message.
    std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + data.size() + 8 + 256);
    const DWORD replies = IcmpSendEcho2(
        icmp, nullptr, nullptr, nullptr, destination, const_cast<char*>(data.constData()),
        static_cast<WORD>(data.size()), nullptr, reply.data(), static_cast<DWORD>(reply.size()),
        static_cast<DWORD>(std::max(timeoutMs, 0)));
    IcmpCloseHandle(icmp);
    return replies > 0 && reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS;
}

}  // namespace

std::vector<bool> PingHosts(const std::vector<QByteArray>& addresses, int timeoutMs) {
    // One thread per probe, so that all wait at once; char, not bool, so
    // that each thread writes a byte of its own.
    std::vector<char> answered(addresses.size(), 0);
    std::vector<std::thread> probes;
    for (size_t i = 0; i < addresses.size(); ++i) {
        uint32_t destination = 0;
        if (ParseIpv4Address(addresses[i], &destination) && destination != INADDR_BROADCAST) {
            probes.emplace_back([&answered, i, destination, timeoutMs] {
                answered[i] = Echo(destination, timeoutMs);
            });
        }
    }
    for (std::thread& probe : probes) {
        probe.join();
    }
    return {answered.begin(), answered.end()};
}

bool CanPing() {
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) {
        return false;
    }
    IcmpCloseHandle(icmp);
    return true;
}
