// Reading a line from standard input, without echo on a terminal.
#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace platform {

namespace {

// Hides what is typed on the terminal for the life of the object.
class EchoOff {
public:
    EchoOff() {
        FActive = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &FSaved) == 0;
        if (!FActive)
            return;
        termios quiet = FSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~EchoOff() {
        if (FActive)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &FSaved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return FActive; }

private:
    termios FSaved{};
    bool FActive = false;
};

} // namespace

bool ReadSecretLine(const QString& prompt, QString& line) {
    const EchoOff echoOff;
    if (echoOff.Active()) {
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
    }
    std::string text;
    const bool read = static_cast<bool>(std::getline(std::cin, text));
    if (echoOff.Active())
        std::fprintf(stderr, "\n");
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line = QString::fromStdString(text);
    return read || !text.empty();
}

} // namespace platform
