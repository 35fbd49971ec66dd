/*
 * Reads a password from the terminal on standard input one byte at a time, with echo off, and
 * always restores the saved terminal settings before returning.
 */
#include "common/PasswordPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

std::optional<QByteArray> AskPassword(const QByteArray& prompt) {
    termios saved{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
        return std::nullopt;
    }
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so the cursor leaves the prompt line when Enter is pressed.
    hidden.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);  // before the prompt: nothing typed is lost
    std::fputs(prompt.constData(), stderr);
    std::fflush(stderr);
    QByteArray answer;
    bool ended = false;
    for (char c; !ended;) {
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got <= 0) {
            break;  // end of input, or a signal
        }
        ended = c == '\n';
        // A carriage return is dropped, so a terminal that sends CR LF gives the same answer as
        // one that sends LF.
        if (!ended && c != '\r') {
            answer += c;
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // Without the newline, the user's Enter was never echoed, so one is printed; the partial
    // answer is discarded.
    if (!ended) {
        std::fputc('\n', stderr);
        return std::nullopt;
    }
    return answer;
}
