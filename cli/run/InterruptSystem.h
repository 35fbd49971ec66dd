#pragma once

// Between Interrupt.cpp and the system's half (InterruptPosix.cpp,
// InterruptWindows.cpp), which catches the requests to stop and ends the
// process as they asked.

// Notes a request to stop by the signal's number; safe in a signal handler.
void NoteInterrupt(int signal);

// Ends the process as that signal would have; does not return.
[[noreturn]] void EndBySignal(int signal);
