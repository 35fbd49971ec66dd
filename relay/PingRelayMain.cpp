// varnel-ping-relay: pings for a process that may open no ICMP socket itself.
//
// Installed with cap_net_raw+ep. The probe starts it with one end of a Unix
// SOCK_SEQPACKET socket as its standard input. It opens one raw ICMP socket,
// drops every capability, and leaves a relay behind that sends the caller's
// echo requests and passes back the replies to them, at ping's pace for a user
// (PingRelayRules.h).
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
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "relay/PingRelayRules.h"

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

int64_t Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

uint16_t RandomIdentifier() {
    uint16_t identifier = 0;
    while (::getrandom(&identifier, sizeof identifier, 0) != sizeof identifier) {
    }
    return identifier;
}

// Sends a caller's request under an identifier of the relay's choosing.
void SendRequest(int icmp, Caller& caller, uint8_t* message, size_t size) {
    uint32_t address = 0;
    std::memcpy(&address, message, kAddressSize);
    uint8_t* request = message + kAddressSize;
    const size_t requestSize = size - kAddressSize;
    SetIdentifier(request, requestSize,
                  caller.Send(address, Identifier(request), RandomIdentifier(), Now()));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    ::sendto(icmp, request, requestSize, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Passes a received packet to the caller when it is the reply to one of its
// requests, from the address asked, under the caller's identifier.
void PassReply(int channel, Caller& caller, uint8_t* buffer, size_t size, const sockaddr_in& from) {
    uint8_t* packet = buffer + kAddressSize;
    const size_t offset = EchoReplyOffset(packet, size);
    if (offset == 0) {
        return;
    }
    const int identifier = caller.Reply(Identifier(packet + offset), from.sin_addr.s_addr, Now());
    if (identifier < 0) {
        return;
    }
    SetIdentifier(packet + offset, size - offset, static_cast<uint16_t>(identifier));
    std::memcpy(buffer, &from.sin_addr, kAddressSize);
    // A caller that does not read loses replies, as with a full socket.
    ::send(channel, buffer, kAddressSize + size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// A caller's requests are read only while it may send; meanwhile the rest
// waits in the channel, and a caller that sends faster waits in its send.
int Relay(int channel, int icmp) {
    Caller caller;
    uint8_t buffer[kAddressSize + 65536];
    for (;;) {
        const int64_t now = Now();
        const bool maySend = caller.MaySend(now);
        pollfd events[2] = {{channel, static_cast<short>(maySend ? POLLIN : 0), 0},
                            {icmp, POLLIN, 0}};
        const int64_t wait = maySend ? -1 : caller.Wait(now);
        const timespec limit{wait / 1'000'000'000, wait % 1'000'000'000};
        if (::ppoll(events, 2, wait < 0 ? nullptr : &limit, nullptr) < 0) {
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
                SendRequest(icmp, caller, buffer, size);
            }
        }
        if (events[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t size =
                ::recvfrom(icmp, buffer + kAddressSize, sizeof buffer - kAddressSize, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (size > 0) {
                PassReply(channel, caller, buffer, size, from);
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
