// Ctrl-C, Ctrl-Break and closing the console window ask the run to stop, as
// SIGINT and SIGTERM do elsewhere.

#include "run/Interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> g_signal{0};
std::atomic<bool> g_keepStatus{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_signal = SIGINT;
            return TRUE;
        case CTRL_CLOSE_EVENT:
            g_signal = SIGTERM;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return g_signal != 0; }

void KeepExitStatus() { g_keepStatus = true; }

void ReraiseInterrupt() {
    const int signal = g_signal;
    if (signal == 0 || g_keepStatus) {
        return;
    }
    // The exit status a shell gives a process that a signal ended.
    std::fflush(nullptr);
    std::_Exit(128 + signal);
}
