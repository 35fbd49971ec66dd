#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The probe's way to ping where this process may open no ICMP socket itself:
// varnel-ping-relay, a small program installed with the one capability it
// needs, sends echo requests and passes back their replies over a channel.
// Looked for beside the executable first, then in the installed libexec
// folder (../libexec/varnel from bin/).
namespace ping_relay {

// Starts a relay; answers the channel (a descriptor to poll for replies), or
// -1 when there is no relay or it cannot ping either.
int Open();

// Sends one ICMP message to an address through the channel, as sendto does:
// answers the message's size when the relay took it, else -1.
ssize_t SendTo(int channel, const void* message, size_t size, const sockaddr_in& to);

// Receives one echo reply, the IPv4 packet with its header as a raw socket
// gives it, and its source, as recvfrom does. Answers the packet's size, or -1
// when nothing was received or the relay has gone.
ssize_t ReceiveFrom(int channel, void* buffer, size_t size, int flags, sockaddr_in* from);

namespace testing {
// Uses this relay program instead of looking for one; empty looks again.
void SetProgram(const std::string& path);
}  // namespace testing

}  // namespace ping_relay
