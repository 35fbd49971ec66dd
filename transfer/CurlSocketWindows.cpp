#include "transfer/CurlSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

curl_socket_t OpenCurlSocket(const curl_sockaddr& address) {
    // Not inherited by programs this one starts.
    return WSASocketW(address.family, address.socktype, address.protocol, nullptr, 0,
                      WSA_FLAG_NO_HANDLE_INHERIT | WSA_FLAG_OVERLAPPED);
}

void AllowPortReuse(curl_socket_t) {
    // Windows's SO_REUSEADDR would also take a port another program listens
    // on; without it a port held in TIME_WAIT is refused, and the upload
    // takes a port of the system's choice instead (FtpSession::Put).
}

std::optional<Octets> CurlSocketPeer(curl_socket_t socket) {
    // An IPv6 peer fills the address only in part, and its family says so.
    sockaddr_in peer{};
    int size = sizeof peer;
    Octets octets{};
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET) {
        return std::nullopt;
    }
    std::memcpy(octets.data(), &peer.sin_addr, octets.size());
    return octets;
}
