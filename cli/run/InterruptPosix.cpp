#include "run/Interrupt.h"

#include <poll.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<int> g_signal{0};
std::atomic<bool> g_keepStatus{false};

extern "C" void OnInterrupt(int signal) { g_signal = signal; }

// A write to a closed pipe or socket. Only the standard streams stop the run
// (as `varnelctl … | head` ends); a device's connection that drops is that
// transfer's failure, not a reason to stop the others.
extern "C" void OnBrokenPipe(int signal) {
    for (int fd : {1, 2}) {
        struct pollfd stream {
            fd, POLLOUT, 0
        };
        if (::poll(&stream, 1, 0) == 1 && (stream.revents & (POLLERR | POLLHUP))) {
            g_signal = signal;
        }
    }
}

void Catch(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchInterrupts() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Catch(signal, OnInterrupt);
    }
    Catch(SIGPIPE, OnBrokenPipe);
}

bool Interrupted() { return g_signal != 0; }

void KeepExitStatus() { g_keepStatus = true; }

void ReraiseInterrupt() {
    const int signal = g_signal;
    if (signal == 0 || g_keepStatus) {
        return;
    }
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
