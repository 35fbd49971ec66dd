// The password typed at the console, without echo.

#include "common/PasswordPrompt.h"

#include <windows.h>

#include <cstdio>

std::optional<QByteArray> AskPassword(const QByteArray& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved)) {
        return std::nullopt;  // not a console
    }
    SetConsoleMode(input, (saved & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
    std::fputs(prompt.constData(), stderr);
    std::fflush(stderr);
    QByteArray answer;
    bool ended = false;
    for (char c; !ended;) {
        DWORD got = 0;
        if (!ReadConsoleA(input, &c, 1, &got, nullptr) || got == 0) {
            break;  // end of input, or Ctrl-C
        }
        ended = c == '\n';
        if (!ended && c != '\r') {
            answer += c;
        }
    }
    SetConsoleMode(input, saved);
    std::fputc('\n', stderr);
    if (!ended) {
        return std::nullopt;
    }
    return answer;
}
