/*
 * Answers the console questions on POSIX systems from standard error and from /dev/tty, the
 * controlling terminal, which is used for prompts.
 */
#include "common/Console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// A terminal takes the bytes as they are.
void WriteUtf8ToConsole() {}

bool CanDrawBar() {
    const char* term = std::getenv("TERM");
    // A bar needs standard error to be a terminal and TERM to be set, non-empty and not "dumb".
    return isatty(STDERR_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

int TerminalColumns() {
    winsize size{};
    // A failed query or a reported width of 0 gives 80.
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

UserTerminal OpenUserTerminal() {
    // One read-write descriptor serves both directions; it is -1 when the process has no
    // controlling terminal.
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    return {terminal, terminal};
}

void CloseUserTerminal(const UserTerminal& terminal) {
    // in and out are the same descriptor, so it is closed only once.
    if (terminal.in >= 0) {
        ::close(terminal.in);
    }
}
