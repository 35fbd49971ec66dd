// The probe on Windows: IcmpSendEcho2 from iphlpapi, which needs no
// administrator rights. The system writes the 8-byte header itself, with an
// identifier and sequence number of its own, and sends the 40 bytes after it
// as they are on every system; the counters advance as on every system.
//
// The requests go out asynchronously, and the system tells each one's end by
// an APC to the calling thread, which runs only while that thread waits
// alertably: no other thread ever touches the requests, and every request has
// ended before PingHostsTimed returns. An event per request would be simpler,
// but Wine 8 frees that request's status block as the call returns and writes
// it when the request ends, into whatever the heap has put there meanwhile;
// with an APC it keeps the block until the APC has run.

#include <winsock2.h>
#include <ws2tcpip.h>
// In this order, after winsock2.h:
#include <iphlpapi.h>
#include <winternl.h>
// icmpapi.h declares IcmpSendEcho2 with winternl.h's APC type once told it is there.
#define PIO_APC_ROUTINE_DEFINED
#include <icmpapi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "transfer/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHeaderSize = 8;
// Requests awaited at once: enough for a list's pace, few enough that the
// buffers of given-up requests stay small.
constexpr size_t kMaxInFlight = 64;
constexpr DWORD kWaitSliceMs = 50;
// A request that the system has not ended this long after its time-out is
// given up (see Abandon).
constexpr std::chrono::seconds kGrace{5};

// One request: what the system reads and writes until it ends, and what the
// APC tells of its end.
struct Flight {
    size_t index = 0;
    IPAddr destination = 0;
    QByteArray data;
    // Room for the reply record, the echoed data, an ICMP error message and
    // the status block of an asynchronous request.
    std::vector<char> reply = std::vector<char>(sizeof(ICMP_ECHO_REPLY) + 48 + 8 + 256);
    Clock::time_point sent;
    Clock::time_point endedAt;
    bool ended = false;
    DWORD replies = 0;
};

// The APC of a request's end, run on the thread that sent it.
void NTAPI Ended(void* context, IO_STATUS_BLOCK* /*status*/, ULONG /*reserved*/) {
    Flight& flight = *static_cast<Flight*>(context);
    flight.endedAt = Clock::now();
    flight.replies = IcmpParseReplies(flight.reply.data(), static_cast<DWORD>(flight.reply.size()));
    flight.ended = true;
}

// Whether an ended request was answered by an echo reply from the address asked.
bool Answered(const Flight& flight) {
    const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(flight.reply.data());
    return flight.replies > 0 && reply->Status == IP_SUCCESS &&
           reply->Address == flight.destination;
}

// Starts a request; false when the system refused it.
bool Start(HANDLE icmp, Flight& flight, int timeoutMs) {
    flight.data = probe::BuildEchoRequest(probe::TakeCounter(), GetTickCount()).mid(kHeaderSize);
    std::fill(flight.reply.begin(), flight.reply.end(), 0);
    flight.ended = false;
    flight.replies = 0;
    flight.sent = Clock::now();
    const DWORD replies = IcmpSendEcho2(
        icmp, nullptr, &Ended, &flight, flight.destination, flight.data.data(),
        static_cast<WORD>(flight.data.size()), nullptr, flight.reply.data(),
        static_cast<DWORD>(flight.reply.size()), static_cast<DWORD>(std::max(timeoutMs, 0)));
    if (replies != 0) {  // ended at once
        flight.endedAt = Clock::now();
        flight.replies = replies;
        flight.ended = true;
        return true;
    }
    return GetLastError() == ERROR_IO_PENDING;
}

// A request the system never ended may still write into its buffers and run
// its APC, so they stay, unused, for the rest of the process.
void Abandon(std::unique_ptr<Flight>& flight) {
    static_cast<void>(flight.release());
    flight = std::make_unique<Flight>();
}

}  // namespace

std::vector<EchoAnswer> PingHostsTimed(const std::vector<QByteArray>& addresses, int timeoutMs,
                                       const EchoWatch& watch) {
    std::vector<EchoAnswer> answers(addresses.size());
    const HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE) {
        return answers;
    }
    std::vector<std::unique_ptr<Flight>> places(std::min(addresses.size(), kMaxInFlight));
    std::vector<size_t> free, flying;
    for (size_t place = 0; place < places.size(); ++place) {
        places[place] = std::make_unique<Flight>();
        free.push_back(place);
    }
    const auto givenUpAt = std::chrono::milliseconds(std::max(timeoutMs, 0)) + kGrace;
    bool stopping = false;
    size_t next = 0;
    // Each request's wait starts when it leaves (the system times it); the
    // next ones leave as places free up.
    for (;;) {
        for (; !stopping && next < addresses.size() && !free.empty(); ++next) {
            in_addr destination{};
            if (inet_pton(AF_INET, addresses[next].constData(), &destination) != 1 ||
                destination.s_addr == INADDR_BROADCAST) {
                continue;
            }
            const size_t place = free.back();
            Flight& flight = *places[place];
            flight.index = next;
            flight.destination = destination.s_addr;
            if (Start(icmp, flight, timeoutMs)) {
                free.pop_back();
                flying.push_back(place);
            }
        }
        if (flying.empty() && (stopping || next == addresses.size())) {
            break;
        }
        if (std::none_of(flying.begin(), flying.end(),
                         [&](size_t place) { return places[place]->ended; })) {
            SleepEx(kWaitSliceMs, TRUE);  // returns early once an APC has run
        }
        const Clock::time_point now = Clock::now();
        std::vector<size_t> stillFlying;
        for (size_t place : flying) {
            Flight& flight = *places[place];
            if (flight.ended) {
                free.push_back(place);
                if (!stopping && Answered(flight)) {
                    answers[flight.index] = {true, std::chrono::duration<double, std::milli>(
                                                       flight.endedAt - flight.sent)
                                                       .count()};
                    if (watch.answered) {
                        watch.answered(flight.index, answers[flight.index]);
                    }
                }
            } else if (now - flight.sent > givenUpAt) {
                Abandon(places[place]);
                free.push_back(place);
            } else {
                stillFlying.push_back(place);
            }
        }
        flying.swap(stillFlying);
        // Once the caller stops waiting, no request leaves and no answer is
        // told, but those in flight still end here.
        stopping = stopping || (watch.keepWaiting && !watch.keepWaiting());
    }
    IcmpCloseHandle(icmp);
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
