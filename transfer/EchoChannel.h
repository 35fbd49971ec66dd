#pragma once

#include <netinet/in.h>

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// One echo request in flight.
struct EchoProbe {
    in_addr_t address = 0;  // network byte order
    int32_t counter = 0;    // its identifier and sequence number; the low 16 bits go out
    bool sent = false;
    bool answered = false;
    bool told = false;  // the waiting holder has heard of its answer
    std::chrono::steady_clock::time_point sentAt, answeredAt;
};

// A share in the one ICMP socket that all probes of the process in flight at
// the same time use. A raw socket receives all of the host's ICMP traffic, so a
// socket per probe would copy every reply to every probe and overflow their
// buffers when many run at once; one socket receives each reply once and hands
// it to the probe whose address, identifier and sequence number it carries.
// The socket is opened for the first holder and closed with the last.
class EchoChannel {
public:
    EchoChannel();
    ~EchoChannel();
    EchoChannel(const EchoChannel&) = delete;
    EchoChannel& operator=(const EchoChannel&) = delete;

    // False when no ICMP socket could be opened.
    bool open() const { return m_open; }
    // Sends the request for a probe, which must stay in place until this
    // holder goes; a failed send leaves it unsent.
    void Send(EchoProbe& probe, const QByteArray& request);
    // Waits until every sent probe is answered, the deadline passes or
    // keepWaiting (asked every few milliseconds, if given) answers false.
    // answered (if given) hears of each probe's answer once, on the waiting
    // thread: as it arrives, and before Wait returns at the latest, also when
    // another holder's wait took it in first.
    void Wait(std::vector<EchoProbe>& probes, std::chrono::steady_clock::time_point deadline,
              const std::function<void(EchoProbe&)>& answered = {},
              const std::function<bool()>& keepWaiting = {});

private:
    bool m_open = false;
    std::vector<EchoProbe*> m_probes;
};
