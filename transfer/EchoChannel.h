#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// One echo request of a holder.
struct EchoProbe {
    in_addr_t address = 0;  // network byte order
    size_t index = 0;       // the holder's own mark for it
    int32_t counter = 0;    // its identifier and sequence number; the low 16 bits go out
    std::chrono::steady_clock::time_point sentAt, answeredAt;
};

// A share in the one ICMP socket that all probes of the process in flight at
// the same time use. A raw socket receives all of the host's ICMP traffic, so a
// socket per probe would copy every reply to every probe and overflow their
// buffers when many run at once; one socket receives each reply once and hands
// it to the probe whose address, identifier and sequence number it carries.
// The socket is opened for the first holder and closed with the last.
//
// The requests of all holders leave at one pace (EchoPace.h): through the ping
// relay, the relay's own rules, so that a request leaves when it is sent here
// and its wait counts from then; on a socket of the process's own, at most
// 2048 awaited at once and one request per 25 us on average after a burst of 64.
class EchoChannel {
public:
    using Clock = std::chrono::steady_clock;

    EchoChannel();
    ~EchoChannel();
    EchoChannel(const EchoChannel&) = delete;
    EchoChannel& operator=(const EchoChannel&) = delete;

    // False when no ICMP socket could be opened.
    bool open() const { return m_open; }
    // The most requests that may be awaited at once, by all holders together.
    size_t MaxInFlight() const;
    // When the next request may leave: now or later, or Clock::time_point::max()
    // until an awaited one ends.
    Clock::time_point NextSend() const;

    enum class Sent { Out, NotYet, Failed };
    // Sends the echo request for a probe with the next numbers of the counters
    // when the pace lets one leave now (NotYet otherwise, with the counters
    // unmoved). A probe that is Out stays awaited, and must stay in place,
    // until it is answered, given up or this holder goes.
    Sent Send(EchoProbe& probe);
    // Gives up a probe that was Out: true, unless its answer came in the
    // meantime and was not handed over yet (it never is then).
    bool GiveUp(EchoProbe& probe);
    // Waits until one of this holder's probes is answered, something else
    // arrives for the process, or `until` passes; then hands over this
    // holder's probes answered since the last call. False when the socket
    // cannot be waited on.
    bool Await(Clock::time_point until, std::vector<EchoProbe*>& answered);

private:
    bool m_open = false;
    std::vector<EchoProbe*> m_answered;  // guarded by the shared channel's lock
};
