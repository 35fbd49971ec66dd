// The probe on Windows: IcmpSendEcho2 from iphlpapi, which needs no
// administrator rights. The system writes the 8-byte header itself, with an
// identifier and sequence number of its own, and sends the 40 bytes after it
// as they are on every system; the counters advance as on every system.
//
// The requests go out asynchronously, each with an event of its own that the
// system sets when its reply or its time-out has come, and the calling thread
// alone waits for them: no other thread ever touches the requests, and every
// request has ended before PingHostsTimed returns.

#include <winsock2.h>
#include <ws2tcpip.h>
// In this order, after winsock2.h:
#include <iphlpapi.h>

#include <icmpapi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "transfer/Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHeaderSize = 8;
// WaitForMultipleObjects waits for this many events at most, so as many
// requests are in flight at once.
constexpr size_t kMaxInFlight = MAXIMUM_WAIT_OBJECTS;
constexpr DWORD kWaitSliceMs = 50;
// A request that the system has not ended this long after its time-out is
// given up (see Abandon).
constexpr std::chrono::seconds kGrace{5};

// One request: the event the system sets when it ends, and what the system
// reads and writes until then.
struct Flight {
    Flight() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Flight() {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;

    HANDLE event;
    size_t index = 0;
    IPAddr destination = 0;
    QByteArray data;
    // Room for the reply record, the echoed data, an ICMP error message and
    // the status block of an asynchronous request.
    std::vector<char> reply = std::vector<char>(sizeof(ICMP_ECHO_REPLY) + 48 + 8 + 256);
    Clock::time_point sent;
};

// Whether an ended request was answered by an echo reply from the address asked.
bool Answered(Flight& flight) {
    const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(flight.reply.data());
    return IcmpParseReplies(flight.reply.data(), static_cast<DWORD>(flight.reply.size())) > 0 &&
           reply->Status == IP_SUCCESS && reply->Address == flight.destination;
}

// Starts a request; false when the system refused it.
bool Start(HANDLE icmp, Flight& flight, int timeoutMs) {
    flight.data = probe::BuildEchoRequest(probe::TakeCounter(), GetTickCount()).mid(kHeaderSize);
    ResetEvent(flight.event);
    flight.sent = Clock::now();
    const DWORD replies = IcmpSendEcho2(
        icmp, flight.event, nullptr, nullptr, flight.destination, flight.data.data(),
        static_cast<WORD>(flight.data.size()), nullptr, flight.reply.data(),
        static_cast<DWORD>(flight.reply.size()), static_cast<DWORD>(std::max(timeoutMs, 0)));
    if (replies != 0) {
        SetEvent(flight.event);  // ended at once
        return true;
    }
    return GetLastError() == ERROR_IO_PENDING;
}

// A request the system never ended may still write into its buffers and set
// its event, so they stay, unused, for the rest of the process.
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
        std::vector<HANDLE> events;
        for (size_t place : flying) {
            events.push_back(places[place]->event);
        }
        const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(),
                                                  FALSE, kWaitSliceMs);
        const Clock::time_point now = Clock::now();
        if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + events.size()) {
            const size_t k = woke - WAIT_OBJECT_0;
            const size_t place = flying[k];
            flying.erase(flying.begin() + static_cast<std::ptrdiff_t>(k));
            free.push_back(place);
            Flight& flight = *places[place];
            if (!stopping && Answered(flight)) {
                answers[flight.index] = {
                    true, std::chrono::duration<double, std::milli>(now - flight.sent).count()};
                if (watch.answered) {
                    watch.answered(flight.index, answers[flight.index]);
                }
            }
        }
        for (size_t k = flying.size(); k > 0; --k) {
            if (now - places[flying[k - 1]]->sent > givenUpAt) {
                Abandon(places[flying[k - 1]]);
                free.push_back(flying[k - 1]);
                flying.erase(flying.begin() + static_cast<std::ptrdiff_t>(k - 1));
            }
        }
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
