#include "run/Interrupt.h"

#include <poll.h>

#include <csignal>
#include <initializer_list>
#include <cstdlib>

#include "run/InterruptSystem.h"

namespace {

extern "C" void OnInterrupt(int signal) { NoteInterrupt(signal); }

// A write to a closed pipe or socket. Only the standard streams stop the run
// (as `varnelctl … | head` ends); a device's connection that drops is that
// transfer's failure, not a reason to stop the others.
extern "C" void OnBrokenPipe(int signal) {
    for (int fd : {1, 2}) {
        struct pollfd stream {
            fd, POLLOUT, 0
        };
        if (::poll(&stream, 1, 0) == 1 && (stream.revents & (POLLERR | POLLHUP))) {
            NoteInterrupt(signal);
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

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // a signal that was blocked
}
