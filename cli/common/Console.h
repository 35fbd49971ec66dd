#pragma once

// The terminal that standard error goes to, for a progress bar drawn in place,
// and the user's terminal for a question.

// varnelctl writes UTF-8 on every system; a Windows console is told so (code
// page 65001) until the program ends.
void WriteUtf8ToConsole();

// Whether standard error is a terminal that can redraw a line in place.
bool CanDrawBar();

// How many columns that terminal has (80 when it does not say).
int TerminalColumns();

// The terminal the user sits at, whatever the standard streams are: where a
// question is written and its answer read. Both -1 when there is none.
struct UserTerminal {
    int in = -1;
    int out = -1;
};
UserTerminal OpenUserTerminal();
void CloseUserTerminal(const UserTerminal& terminal);
