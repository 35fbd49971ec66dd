// The password typed at the console, without echo.

#include "common/PasswordPrompt.h"

#include <windows.h>

#include <QString>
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
    // Read as text, not in the console's OEM code page: the answer is UTF-8.
    QString answer;
    bool ended = false;
    for (wchar_t c; !ended;) {
        DWORD got = 0;
        if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0) {
            break;  // end of input, or Ctrl-C
        }
        ended = c == L'\n';
        if (!ended && c != L'\r') {
            answer += QChar(static_cast<char16_t>(c));
        }
    }
    SetConsoleMode(input, saved);
    std::fputc('\n', stderr);
    if (!ended) {
        return std::nullopt;
    }
    return answer.toUtf8();
}
