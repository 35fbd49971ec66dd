#pragma once

// The terminal that standard error goes to, for a progress bar drawn in place.

// Whether standard error is a terminal that can redraw a line in place.
bool CanDrawBar();

// How many columns that terminal has (80 when it does not say).
int TerminalColumns();
