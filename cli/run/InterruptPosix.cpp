#include "run/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<int> g_signal{0};

extern "C" void OnInterrupt(int signal) { g_signal = signal; }

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return g_signal != 0; }

void ReraiseInterrupt() {
    const int signal = g_signal;
    if (signal == 0) {
        return;
    }
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
