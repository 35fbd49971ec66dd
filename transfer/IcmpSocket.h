#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>

// An ICMP socket for echo requests, and the kind it is.
struct IcmpSocket {
    int fd = -1;
    // A raw socket receives every ICMP message of the host with its IPv4
    // header; a datagram socket only the replies to its own requests, without.
    bool raw = false;
    // A channel to the ping relay instead of a socket: it receives the replies
    // to its requests as a raw socket does.
    bool relayed = false;
};

// Opens an ICMP socket: a raw one where the process may open one, otherwise
// the unprivileged datagram socket, otherwise a channel to the ping relay
// (PingRelay.h). fd is -1 when none can be had.
IcmpSocket OpenIcmpSocket();

// sendto and recvfrom for every kind of IcmpSocket.
ssize_t SendIcmp(const IcmpSocket& socket, const void* message, size_t size, const sockaddr_in& to);
ssize_t ReceiveIcmp(const IcmpSocket& socket, void* buffer, size_t size, int flags,
                    sockaddr_in* from);
