/*
 * POSIX forms of libcurl's socket helpers: close-on-exec sockets, SO_REUSEADDR for the rotating
 * data ports, and the IPv4 peer's address.
 */
#include "transfer/CurlSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

curl_socket_t OpenCurlSocket(const curl_sockaddr& address) {
    return ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
}

void AllowPortReuse(curl_socket_t socket) {
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

std::optional<Octets> CurlSocketPeer(curl_socket_t socket) {
    // An IPv6 peer fills the address only in part, and its family says so.
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    Octets octets{};
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET) {
        return std::nullopt;
    }
    // sin_addr is in network order, the first dotted octet first, so its bytes copy straight
    // across.
    std::memcpy(octets.data(), &peer.sin_addr, octets.size());
    return octets;
}
