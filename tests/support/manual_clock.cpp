// The clock that moves only when told.
#include "manual_clock.h"

#include <QCoreApplication>

ManualClock::ManualClock(quint32 startTicks, QDateTime now)
    : FTicks(startTicks), FNow(std::move(now)) {}

void ManualClock::Advance(quint32 ms) {
    FTicks += ms; // wraps as the real 32-bit counter does
    FNow = FNow.addMSecs(ms);
}

void ManualClock::WaitForEventOrTimeout(int timeoutMs) {
    const int step = FWaitStep >= 0 ? FWaitStep : qMax(0, timeoutMs);
    ++FWaits;
    FWaited += static_cast<quint64>(step);
    Advance(static_cast<quint32>(step));
    if (FOnWait)
        FOnWait(*this);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
