/*
 * Answers the console questions on Windows through the console API: switching the output code page
 * to UTF-8, enabling terminal control sequences for the bar, measuring the window, and opening the
 * console itself for prompts.
 */
#include "common/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

void WriteUtf8ToConsole() {
    // The first call's code page is kept in a static, and the exit handler restores it. A value of
    // 0, which means the query failed, skips the switch.
    static const UINT before = GetConsoleOutputCP();
    if (before != 0 && before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit([] { SetConsoleOutputCP(before); });
    }
}

bool CanDrawBar() {
    // A console that takes the terminal's control sequences, as Windows 10's does.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // When virtual terminal processing is off, this tries to turn it on. The answer is false when
    // standard error is not a console or the mode cannot be set.
    return error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) &&
           ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
            SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
}

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return 80;
    }
    // The width of the visible window, not of the screen buffer, which can be wider.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

UserTerminal OpenUserTerminal() {
    // CONIN$ and CONOUT$ reach the console even when the standard streams are redirected;
    // _O_NOINHERIT keeps the descriptors out of child processes.
    UserTerminal terminal{_wopen(L"CONIN$", _O_RDONLY | _O_BINARY | _O_NOINHERIT),
                          _wopen(L"CONOUT$", _O_WRONLY | _O_BINARY | _O_NOINHERIT)};
    // If either one fails to open, the other is closed too and both come back as -1.
    if (terminal.in < 0 || terminal.out < 0) {
        CloseUserTerminal(terminal);
        return {};
    }
    return terminal;
}

void CloseUserTerminal(const UserTerminal& terminal) {
    for (const int fd : {terminal.in, terminal.out}) {
        if (fd >= 0) {
            _close(fd);
        }
    }
}
