#include "transfer/CurlSocket.h"

#include <sys/socket.h>

curl_socket_t OpenCurlSocket(const curl_sockaddr& address) {
    return ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
}

void AllowPortReuse(curl_socket_t socket) {
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}
