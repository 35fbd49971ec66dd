#pragma once

// Ctrl-C (SIGINT), SIGTERM, a hang-up (SIGHUP: the SSH session dropped) and a
// closed standard output or error (SIGPIPE: `… | head`) ask the run to stop:
// transfers under way abort, devices not yet started are not reached, and the
// reports and the journal are still written. On Windows Ctrl-C, Ctrl-Break and
// closing the console window do, through the console's control handler.
void CatchInterrupts();
bool Interrupted();

// The command has reported the interrupt in a way of its own, such as a
// monitoring plugin's UNKNOWN: the process ends with the command's exit status
// rather than by the signal.
void KeepExitStatus();

// After the clean stop, ends the process by the signal that asked for it, so
// that the caller sees 130, 143, 129 or 141 and a shell loop stops. Returns
// when no signal came. On Windows the exit status is that number.
void ReraiseInterrupt();
