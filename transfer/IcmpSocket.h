#pragma once

// An ICMP socket for echo requests, and the kind it is.
struct IcmpSocket {
    int fd = -1;
    // A raw socket receives every ICMP message of the host with its IPv4
    // header; a datagram socket only the replies to its own requests, without.
    bool raw = false;
};

// Opens an ICMP socket: a raw one where the process may open one, otherwise
// the unprivileged datagram socket. fd is -1 when neither can be had.
IcmpSocket OpenIcmpSocket();
