/*
 * Keeps the signal that asked the run to stop in an atomic, readable from any thread, and later
 * ends the process by it.
 */
#include "run/Interrupt.h"

#include <atomic>
#include <cstdio>

#include "run/InterruptSystem.h"

namespace {

std::atomic<int> g_signal{0};
std::atomic<bool> g_keepStatus{false};

}  // namespace

void NoteInterrupt(int signal) { g_signal = signal; }

bool Interrupted() { return g_signal != 0; }

void KeepExitStatus() { g_keepStatus = true; }

void ReraiseInterrupt() {
    const int signal = g_signal;
    if (signal == 0 || g_keepStatus) {
        return;
    }
    // Flushes every open output stream first.
    std::fflush(nullptr);
    EndBySignal(signal);
}
