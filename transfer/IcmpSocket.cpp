/*
 * Opens an ICMP channel by trying a raw socket, then an unprivileged datagram socket, then the
 * ping relay, and routes each send and receive through the relay or the plain socket calls.
 */
#include "transfer/IcmpSocket.h"

#include <sys/socket.h>

#include "transfer/PingRelay.h"

IcmpSocket OpenIcmpSocket() {
    const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw >= 0) {
        return {raw, true};
    }
    const int datagram = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (datagram >= 0) {
        return {datagram, false};
    }
    const int relay = ping_relay::Open();
    // Relay replies carry their IPv4 header as a raw socket's do, so raw follows relayed; on
    // failure fd is -1 and both flags are false.
    return {relay, relay >= 0, relay >= 0};
}

ssize_t SendIcmp(const IcmpSocket& socket, const void* message, size_t size,
                 const sockaddr_in& to) {
    if (socket.relayed) {
        return ping_relay::SendTo(socket.fd, message, size, to);
    }
    return ::sendto(socket.fd, message, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

ssize_t ReceiveIcmp(const IcmpSocket& socket, void* buffer, size_t size, int flags,
                    sockaddr_in* from) {
    if (socket.relayed) {
        return ping_relay::ReceiveFrom(socket.fd, buffer, size, flags, from);
    }
    socklen_t fromSize = sizeof *from;
    return ::recvfrom(socket.fd, buffer, size, flags, reinterpret_cast<sockaddr*>(from), &fromSize);
}
