#pragma once

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

// Moves the calling thread, and the processes it starts afterwards, into a
// network namespace of its own with the loopback up.
inline bool EnterOwnNetworkNamespace() {
    if (::unshare(CLONE_NEWNET) != 0) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    ::ioctl(fd, SIOCGIFFLAGS, &lo);
    lo.ifr_flags |= IFF_UP;
    const bool up = ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0;
    ::close(fd);
    return up;
}

// A network namespace of its own for the calling thread while this lives; the
// thread returns to its earlier namespace at the end.
class PrivateNetwork {
public:
    PrivateNetwork()
        : m_earlier(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)),
          m_entered(m_earlier >= 0 && EnterOwnNetworkNamespace()) {}
    ~PrivateNetwork() {
        if (m_entered) {
            ::setns(m_earlier, CLONE_NEWNET);
        }
        if (m_earlier >= 0) {
            ::close(m_earlier);
        }
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    bool entered() const { return m_entered; }

private:
    int m_earlier;
    bool m_entered;
};

// Runs a check in a child process; answers its exit status.
template <typename Check>
int InChild(Check check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
