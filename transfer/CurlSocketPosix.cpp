#include "transfer/CurlSocket.h"

#include <sys/socket.h>

curl_socket_t OpenCurlSocket(const curl_sockaddr& address) {
    return ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
}
