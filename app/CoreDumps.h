#pragma once

// Keeps the process from leaving a core dump, and other processes of the same
// user from reading its memory: the passwords are held plain in memory. On
// Windows a crash also ends the process at once with a status that is not 0.
void DisableCoreDumps();
