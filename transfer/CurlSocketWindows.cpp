#include "transfer/CurlSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

curl_socket_t OpenCurlSocket(const curl_sockaddr& address) {
    // Not inherited by programs this one starts.
    return WSASocketW(address.family, address.socktype, address.protocol, nullptr, 0,
                      WSA_FLAG_NO_HANDLE_INHERIT | WSA_FLAG_OVERLAPPED);
}
