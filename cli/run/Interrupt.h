#pragma once

// Ctrl-C (SIGINT) and SIGTERM ask the run to stop: transfers under way abort,
// devices not yet started are not reached. On Windows Ctrl-C, Ctrl-Break and
// closing the console window do, through the console's control handler.
void CatchInterrupts();
bool Interrupted();

// After the clean stop, ends the process by the signal that asked for it, so
// that the caller sees 130 or 143 and a shell loop stops (on Windows the exit
// status is that number). Returns when no signal came.
void ReraiseInterrupt();
