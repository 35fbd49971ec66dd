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

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ping_relay {

constexpr size_t kAddressSize = 4;
// The largest ICMP message a caller may send; the probe's requests are 48 bytes.
constexpr size_t kMaxMessageSize = 1024;
constexpr char kProgramName[] = "varnel-ping-relay";

inline uint16_t Identifier(const uint8_t* icmp) {
    uint16_t identifier = 0;
    std::memcpy(&identifier, icmp + 4, sizeof identifier);
    return identifier;
}

// Whether a caller's message is an ICMP echo request (type 8, code 0) of a
// sensible size to a unicast address: the only thing the relay sends.
inline bool MayRelayRequest(const uint8_t* message, size_t size) {
    if (size < kAddressSize + 8 || size > kAddressSize + kMaxMessageSize) {
        return false;
    }
    const uint8_t firstOctet = message[0];
    const bool unicast = firstOctet != 0 && firstOctet < 224;
    return unicast && message[kAddressSize] == 8 && message[kAddressSize + 1] == 0;
}

// The identifier of an ICMP echo reply in a received IPv4 packet, or -1 when
// the packet is anything else.
inline int EchoReplyIdentifier(const uint8_t* packet, size_t size) {
    if (size < 20 || packet[9] != IPPROTO_ICMP) {
        return -1;
    }
    const size_t headerSize = (packet[0] & 0x0F) * 4u;
    if (headerSize < 20 || size < headerSize + 8) {
        return -1;
    }
    const uint8_t* icmp = packet + headerSize;
    return icmp[0] == 0 && icmp[1] == 0 ? Identifier(icmp) : -1;
}

}  // namespace ping_relay
