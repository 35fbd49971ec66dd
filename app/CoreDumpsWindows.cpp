#include "app/CoreDumps.h"

#include <windows.h>

// Windows writes no dump of a crashed process unless an administrator asked
// for them; the crash dialog, which offers to send one, is kept off. Other
// users' processes cannot read this one's memory.
void DisableCoreDumps() { SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX); }
