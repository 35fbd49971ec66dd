#include "app/CoreDumps.h"

#include <windows.h>

namespace {

// A crash ends the process at once, with the exception's code as its exit
// status, whichever thread it is on: never 0, so that no script counts a
// crashed run as a success.
LONG WINAPI EndCrashedProcess(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    TerminateProcess(GetCurrentProcess(), code != 0 ? code : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// Windows writes no dump of a crashed process unless an administrator asked
// for them; the crash dialog, which offers to send one, is kept off. Other
// users' processes cannot read this one's memory.
void DisableCoreDumps() {
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndCrashedProcess);
}
