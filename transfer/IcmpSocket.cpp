#include "IcmpSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

IcmpSocket OpenIcmpSocket() {
    const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw >= 0) {
        return {raw, true};
    }
    return {::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP), false};
}
