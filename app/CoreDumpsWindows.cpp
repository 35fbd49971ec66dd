#include "app/CoreDumps.h"

#include <windows.h>

namespace {

// A crash ends the process at once, with the exception's code as its exit
// status, whichever thread it is on: never 0, so that no script counts a
// crashed run as a success.
LONG WINAPI EndCrashedProcess(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    // One line on stderr, built without the heap, which may be what broke.
    char line[1100];
    const int length = wsprintfA(line, "crashed: fault 0x%08lX at %p\r\n", code,
                                 exception->ExceptionRecord->ExceptionAddress);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    CONTEXT context = *exception->ContextRecord;
    for (int frame = 0; frame < 16 && context.Rip != 0; ++frame) {
        HMODULE module = nullptr;
        GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(context.Rip), &module);
        char name[MAX_PATH] = "?";
        GetModuleFileNameA(module, name, MAX_PATH);
        const int n =
            wsprintfA(line, "  %p %s+%lX\r\n", reinterpret_cast<void*>(context.Rip), name,
                      static_cast<unsigned long>(context.Rip - reinterpret_cast<DWORD64>(module)));
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
        DWORD64 base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (!function) {
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData,
                         &establisher, nullptr);
    }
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
