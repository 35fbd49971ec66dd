#pragma once

// What varnel-ping-relay lets through, shared by the relay and its callers.
// Plain C++ without Qt: the relay runs with a capability and links nothing
// it does not need.
//
// The channel is a Unix SOCK_SEQPACKET socket, one message per packet:
// - caller to relay: the destination IPv4 address (4 bytes, network order),
//   then one ICMP message to send to it;
// - relay to caller: the source IPv4 address (4 bytes), then the IPv4 packet
//   as a raw ICMP socket receives it, header included.
//
// The relay gives a caller what ping gives every user, and no more: it sends
// each request under an identifier of its own choosing, unique among the
// requests in flight, and passes back only the reply to that identifier from
// the address asked, under the caller's identifier again. A caller sends at
// most one request per 2 ms on average, with a few in flight at once.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "relay/InternetChecksum.h"

namespace ping_relay {

constexpr size_t kAddressSize = 4;
// The largest ICMP message a caller may send; the probe's requests are 48 bytes.
constexpr size_t kMaxMessageSize = 1024;
constexpr char kProgramName[] = "varnel-ping-relay";

// ping's limits for a user: an interval of at least 2 ms, a short burst.
constexpr int64_t kIntervalNs = 2'000'000;
constexpr int kBurst = 16;
// Requests in flight: sent, not yet answered, and not older than kReplyWaitNs.
// A reply later than that is dropped.
constexpr size_t kMaxInFlight = 64;
constexpr int64_t kReplyWaitNs = 2'000'000'000;

inline uint16_t Identifier(const uint8_t* icmp) {
    uint16_t identifier = 0;
    std::memcpy(&identifier, icmp + 4, sizeof identifier);
    return identifier;
}

// Puts another identifier into an ICMP echo message and sets its checksum.
inline void SetIdentifier(uint8_t* icmp, size_t size, uint16_t identifier) {
    std::memcpy(icmp + 4, &identifier, sizeof identifier);
    icmp[2] = icmp[3] = 0;
    const uint16_t checksum = Checksum(icmp, size);
    std::memcpy(icmp + 2, &checksum, sizeof checksum);
}

// Whether a caller's message is an ICMP echo request (type 8, code 0) of a
// sensible size, with a checksum that holds, to a unicast address: the only
// thing the relay sends.
inline bool MayRelayRequest(const uint8_t* message, size_t size) {
    if (size < kAddressSize + 8 || size > kAddressSize + kMaxMessageSize) {
        return false;
    }
    const uint8_t firstOctet = message[0];
    const bool unicast = firstOctet != 0 && firstOctet < 224;
    return unicast && message[kAddressSize] == 8 && message[kAddressSize + 1] == 0 &&
           Checksum(message + kAddressSize, size - kAddressSize) == 0;
}

// Where the ICMP echo reply starts in a received IPv4 packet, or 0 when the
// packet is anything else.
inline size_t EchoReplyOffset(const uint8_t* packet, size_t size) {
    if (size < 20 || packet[9] != IPPROTO_ICMP) {
        return 0;
    }
    const size_t headerSize = (packet[0] & 0x0F) * 4u;
    if (headerSize < 20 || size < headerSize + 8) {
        return 0;
    }
    const uint8_t* icmp = packet + headerSize;
    return icmp[0] == 0 && icmp[1] == 0 ? headerSize : 0;
}

// The identifier of an ICMP echo reply in a received IPv4 packet, or -1 when
// the packet is anything else.
inline int EchoReplyIdentifier(const uint8_t* packet, size_t size) {
    const size_t offset = EchoReplyOffset(packet, size);
    return offset == 0 ? -1 : Identifier(packet + offset);
}

// One caller's requests: the pace it may send at, and those in flight under
// the relay's identifiers. Times are nanoseconds of a monotonic clock.
class Caller {
public:
    // Whether a request may go out now.
    bool MaySend(int64_t now) {
        Expire(now);
        return Tokens(now) >= 1 && m_inFlight.size() < kMaxInFlight;
    }

    // Nanoseconds until MaySend may answer true again, while it answers false.
    int64_t Wait(int64_t now) {
        Expire(now);
        const double tokens = Tokens(now);
        int64_t wait = tokens >= 1 ? 0 : static_cast<int64_t>((1 - tokens) * kIntervalNs) + 1;
        if (m_inFlight.size() >= kMaxInFlight) {
            int64_t oldest = now;
            for (const auto& [identifier, request] : m_inFlight) {
                oldest = request.sent < oldest ? request.sent : oldest;
            }
            const int64_t expiry = oldest + kReplyWaitNs - now;
            wait = expiry > wait ? expiry : wait;
        }
        return wait;
    }

    // Records a request that MaySend let go to `address` (network order);
    // answers the identifier it goes out with: the first free one from
    // `start` on, which the relay draws at random.
    uint16_t Send(uint32_t address, uint16_t callerIdentifier, uint16_t start, int64_t now) {
        m_tokens = Tokens(now) - 1;
        m_refilled = now;
        uint16_t identifier = start;
        while (m_inFlight.count(identifier)) {
            ++identifier;
        }
        m_inFlight[identifier] = {address, callerIdentifier, now};
        return identifier;
    }

    // For an echo reply with the relay's identifier from an address: the
    // caller's identifier, once, or -1 when the reply is to no request of
    // this caller's to that address.
    int Reply(uint16_t identifier, uint32_t from, int64_t now) {
        Expire(now);
        const auto request = m_inFlight.find(identifier);
        if (request == m_inFlight.end() || request->second.address != from) {
            return -1;
        }
        const uint16_t callerIdentifier = request->second.callerIdentifier;
        m_inFlight.erase(request);
        return callerIdentifier;
    }

    size_t InFlight() const { return m_inFlight.size(); }

private:
    struct Request {
        uint32_t address;
        uint16_t callerIdentifier;
        int64_t sent;
    };

    double Tokens(int64_t now) const {
        const double tokens = m_tokens + static_cast<double>(now - m_refilled) / kIntervalNs;
        return tokens < kBurst ? tokens : kBurst;
    }

    void Expire(int64_t now) {
        std::erase_if(m_inFlight,
                      [now](const auto& entry) { return now - entry.second.sent >= kReplyWaitNs; });
    }

    double m_tokens = kBurst;
    int64_t m_refilled = 0;
    std::unordered_map<uint16_t, Request> m_inFlight;
};

}  // namespace ping_relay
