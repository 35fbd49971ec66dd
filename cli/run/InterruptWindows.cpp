// Ctrl-C, Ctrl-Break and closing the console window ask the run to stop, as
// SIGINT and SIGTERM do elsewhere.

#include "run/Interrupt.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "run/InterruptSystem.h"

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            NoteInterrupt(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            NoteInterrupt(SIGTERM);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// The exit status a shell gives a process that a signal ended.
void EndBySignal(int signal) { std::_Exit(128 + signal); }
