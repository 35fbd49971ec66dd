/*
 * Starts the ping relay program and talks to it over a Unix sequenced-packet socket pair. Open
 * finds the program, spawns it with one end as its standard input and keeps the other end as the
 * channel. SendTo and ReceiveFrom put a four-byte IPv4 address before each ICMP message with
 * scatter-gather I/O. A path set for tests, held under a mutex, takes the place of the search.
 */
#include "transfer/PingRelay.h"

#include <limits.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "relay/PingRelayRules.h"

namespace ping_relay {
namespace {

std::mutex g_programLock;
std::string g_program;

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0) {
        return {};
    }
    const std::string executable(path, size);
    return executable.substr(0, executable.rfind('/'));
}

std::string Program() {
    {
        std::lock_guard lock(g_programLock);
        if (!g_program.empty()) {
            return g_program;
        }
    }
    const std::string folder = ExecutableFolder();
    // Looks in the executable's own folder first, then in VARNEL_HELPER_FROM_BIN under it; the
    // first executable file found is used.
    for (const char* relative : {".", VARNEL_HELPER_FROM_BIN}) {
        const std::string path = folder + "/" + relative + "/" + kProgramName;
        if (::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

// Runs the relay program with one end of the channel as its standard input and
// an empty environment; answers whether it says the relay runs.
bool Start(const std::string& program, int end) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the channel end as standard input, while SOCK_CLOEXEC keeps the caller's end
    // out of it.
    posix_spawn_file_actions_adddup2(&actions, end, STDIN_FILENO);
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    char* environment[] = {nullptr};
    pid_t pid = 0;
    const bool spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        return false;
    }
    int status = 0;
    pid_t waited = 0;
    // Retries only when a signal interrupts the wait; the spawned process forks the relay and
    // exits, so this returns promptly.
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Where children are reaped unasked, a failed relay shows as a closed channel.
    return waited < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int Open() {
    const std::string program = Program();
    int ends[2];
    if (program.empty() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return -1;
    }
    const bool started = Start(program, ends[1]);
    ::close(ends[1]);
    if (!started) {
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

ssize_t SendTo(int channel, const void* message, size_t size, const sockaddr_in& to) {
    iovec parts[2] = {{const_cast<in_addr*>(&to.sin_addr), kAddressSize},
                      {const_cast<void*>(message), size}};
    msghdr packet{};
    packet.msg_iov = parts;
    packet.msg_iovlen = 2;
    const ssize_t sent = ::sendmsg(channel, &packet, MSG_NOSIGNAL);
    // Succeeds only if the whole packet went as one message: for a 48-byte request, 52 bytes must
    // go and 48 is answered.
    return sent == static_cast<ssize_t>(kAddressSize + size) ? static_cast<ssize_t>(size) : -1;
}

ssize_t ReceiveFrom(int channel, void* buffer, size_t size, int flags, sockaddr_in* from) {
    *from = sockaddr_in{};
    from->sin_family = AF_INET;
    iovec parts[2] = {{&from->sin_addr, kAddressSize}, {buffer, size}};
    msghdr packet{};
    packet.msg_iov = parts;
    packet.msg_iovlen = 2;
    const ssize_t received = ::recvmsg(channel, &packet, flags);
    // Anything shorter than the address prefix is a failure; an 88-byte packet answers 84.
    return received < static_cast<ssize_t>(kAddressSize) ? -1 : received - kAddressSize;
}

namespace testing {
void SetProgram(const std::string& path) {
    std::lock_guard lock(g_programLock);
    g_program = path;
}
}  // namespace testing

}  // namespace ping_relay
