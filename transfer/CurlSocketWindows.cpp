#include "transfer/CurlSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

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
