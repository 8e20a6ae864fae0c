// Turning SIGTERM, SIGINT and SIGHUP into an event of the event loop.
#include "signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int GPipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnSessionEndSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only async-signal-safe calls here; a full pipe drops the repeat, which is harmless.
    [[maybe_unused]] const ssize_t n = ::write(GPipe[1], &byte, 1);
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : HandledSignals)
        ::sigaction(s, &action, nullptr);
}

} // namespace

SessionEndSignals::SessionEndSignals(QObject* parent) : QObject(parent) {
    if (GPipe[0] >= 0 || ::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &SessionEndSignals::ReadPipe);
    SetHandler(OnSessionEndSignal);
}

SessionEndSignals::~SessionEndSignals() {
    if (!FNotifier)
        return;
    SetHandler(SIG_DFL);
    ::close(GPipe[0]);
    ::close(GPipe[1]);
    GPipe[0] = GPipe[1] = -1;
}

void SessionEndSignals::ReadPipe() {
    unsigned char byte = 0;
    while (::read(GPipe[0], &byte, 1) == 1)
        emit SessionEnding(byte);
}

} // namespace platform
