#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

// Sends one ICMP echo request to a dotted IPv4 address and answers whether the
// matching echo reply came back within timeoutMs. On Linux it uses a raw ICMP
// socket where the process may open one, otherwise the unprivileged ICMP
// datagram socket; probes in flight at the same time share one socket, and
// each takes only the reply that carries its numbers. On Windows it uses
// IcmpSendEcho2, which needs no rights. Text that is not a dotted address, and
// the broadcast address, answer false. Safe to call from several threads at once.
bool PingHost(const QByteArray& address, int timeoutMs);

// Probes every address at once; answers, in order, whether each answered
// within timeoutMs.
std::vector<bool> PingHosts(const std::vector<QByteArray>& addresses, int timeoutMs);

// One address's answer to a probe: whether the echo reply came back within the
// time-out, and after how many milliseconds.
struct EchoAnswer {
    bool answered = false;
    double rttMs = 0;
};

// What the caller of PingHostsTimed hears while the probes are out.
struct EchoWatch {
    // Each answer as it arrives, by the address's index, on the calling thread.
    std::function<void(size_t index, const EchoAnswer& answer)> answered;
    // Asked every few milliseconds: false ends the wait at once, with the
    // addresses that have not answered yet unanswered.
    std::function<bool()> keepWaiting;
};

// PingHosts with each answer's round-trip time, told as it comes.
std::vector<EchoAnswer> PingHostsTimed(const std::vector<QByteArray>& addresses, int timeoutMs,
                                       const EchoWatch& watch = {});

// A prober that answers true at once without sending anything: for sites whose
// firewalls drop ICMP, where the FTP connection that follows answers for the
// device instead.
bool AssumeAnswered(const QByteArray& address, int timeoutMs);

// Whether this process may open an ICMP socket at all, raw or datagram.
bool CanPing();

// A probe as the transfers call it; tests put a fake in its place.
using Prober = std::function<bool(const QByteArray& address, int timeoutMs)>;

constexpr int kProbeTimeoutMs = 1000;

// The pieces of a probe, for tests.
namespace probe {
constexpr int kRequestSize = 48;
// The 48-byte echo request; only the low 16 bits of the counter reach the wire.
QByteArray BuildEchoRequest(int32_t counter, uint32_t tick);
uint16_t InternetChecksum(const QByteArray& bytes);
// The identifier and sequence number the next probe will carry.
int32_t PeekCounter();
// Those numbers for a probe about to be sent; the counters advance.
int32_t TakeCounter();
}  // namespace probe
