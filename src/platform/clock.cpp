// The steady-clock tick counter, "now" and the message-aware wait.
#include "clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace platform {

namespace {
IClock* GCurrentClock = nullptr;

SystemClock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}
} // namespace

IClock& Clock() {
    return GCurrentClock ? *GCurrentClock : TheSystemClock();
}

ScopedClock::ScopedClock(IClock& clock) : ScopedOverride(GCurrentClock, clock) {}

quint32 SystemClock::TickCount() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<quint32>(static_cast<quint64>(ms.count()));
}

QDateTime SystemClock::Now() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::SecondsSinceEpoch() const {
    return QDateTime::currentSecsSinceEpoch();
}

void SystemClock::WaitForEventOrTimeout(int timeoutMs) {
    timeoutMs = qMax(0, timeoutMs);
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    // The single-shot timer guarantees a wake-up; any other event (a posted message, a
    // socket, input) ends the wait earlier.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace platform
