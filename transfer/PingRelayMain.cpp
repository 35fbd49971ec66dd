// varnel-ping-relay: pings for a process that may open no ICMP socket itself.
//
// Installed with cap_net_raw+ep. The probe starts it with one end of a Unix
// SOCK_SEQPACKET socket as its standard input. It opens one raw ICMP socket,
// drops every capability, and leaves a relay behind that sends the caller's
// echo requests and passes back the replies to them (PingRelayRules.h).
// Nothing else goes either way, and the raw socket never leaves this process,
// which stays undumpable: the caller gains what ping gives every user, not a
// raw socket. The relay ends when the caller closes its end.
//
// Exit status: 0 the relay runs, 1 no raw ICMP socket, 2 not started by the
// probe.

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdio>

#include "transfer/PingRelayRules.h"

namespace {

using namespace ping_relay;

bool IsUnixSeqpacket(int fd) {
    int domain = 0;
    int type = 0;
    socklen_t size = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) {
        return false;
    }
    size = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && domain == AF_UNIX &&
           type == SOCK_SEQPACKET;
}

bool DropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2]{};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// Keeps standard input and an empty standard output and error; nothing else
// of the caller's stays open here.
void KeepOnlyTheChannel() {
    ::close_range(3, ~0u, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) {
        ::close(null);
    }
}

void SendRequest(int icmp, const uint8_t* message, size_t size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, message, kAddressSize);
    ::sendto(icmp, message + kAddressSize, size - kAddressSize, 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

int Relay(int channel, int icmp) {
    std::bitset<65536> asked;  // the identifiers of the caller's requests
    uint8_t buffer[kAddressSize + 65536];
    pollfd events[2] = {{channel, POLLIN, 0}, {icmp, POLLIN, 0}};
    for (;;) {
        if (::poll(events, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (events[0].revents & (POLLHUP | POLLERR)) {
            return 0;
        }
        if (events[0].revents & POLLIN) {
            const ssize_t size = ::recv(channel, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size == 0) {
                return 0;
            }
            if (size > 0 && MayRelayRequest(buffer, size)) {
                asked.set(Identifier(buffer + kAddressSize));
                SendRequest(icmp, buffer, size);
            }
        }
        if (events[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t size =
                ::recvfrom(icmp, buffer + kAddressSize, sizeof buffer - kAddressSize, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
            const int identifier = size > 0 ? EchoReplyIdentifier(buffer + kAddressSize, size) : -1;
            if (identifier >= 0 && asked.test(identifier)) {
                std::memcpy(buffer, &from.sin_addr, kAddressSize);
                // A caller that does not read loses replies, as with a full socket.
                ::send(channel, buffer, kAddressSize + size, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        }
    }
}

}  // namespace

int main() {
    if (!IsUnixSeqpacket(STDIN_FILENO)) {
        std::fputs("varnel-ping-relay: lets varnel ping; it is not run by hand\n", stderr);
        return 2;
    }
    KeepOnlyTheChannel();
    const int icmp = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (!DropCapabilities() || icmp < 0) {
        return 1;
    }
    icmp_filter onlyEchoReplies{~(1u << ICMP_ECHOREPLY)};
    ::setsockopt(icmp, SOL_RAW, ICMP_FILTER, &onlyEchoReplies, sizeof onlyEchoReplies);
    // Room for the replies of many probes at once, as far as the system allows.
    const int room = 1 << 20;
    ::setsockopt(icmp, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    ::setsockopt(STDIN_FILENO, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);

    // The caller waits for this process; the relay lives on in a child of its own.
    const pid_t relay = ::fork();
    if (relay != 0) {
        return relay > 0 ? 0 : 1;
    }
    ::setsid();
    return Relay(STDIN_FILENO, icmp);
}
