// A clock that only moves when told.
#pragma once

#include "platform/clock.h"

#include <functional>

// A clock that only moves when told: each wait advances the tick counter by the wait's time
// (or by a fixed step) and delivers the events already queued, without sleeping.
class ManualClock final : public platform::IClock {
public:
    explicit ManualClock(quint32 startTicks = 1000,
                         QDateTime now = QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));

    quint32 TickCount() const override { return FTicks; }
    QDateTime Now() const override { return FNow; }
    void WaitForEventOrTimeout(int timeoutMs) override;

    void SetTicks(quint32 ticks) { FTicks = ticks; }
    void Advance(quint32 ms);
    void SetNow(const QDateTime& now) { FNow = now; }

    // When set, every wait advances by this many milliseconds instead of its time-out.
    void SetWaitStep(int ms) { FWaitStep = ms; }

    // Called after each wait has advanced the clock (to inject a wrap, post a message...).
    void OnWait(std::function<void(ManualClock&)> fn) { FOnWait = std::move(fn); }

    int WaitCount() const { return FWaits; }
    quint64 WaitedMs() const { return FWaited; }

private:
    quint32 FTicks;
    QDateTime FNow;
    int FWaitStep = -1;
    int FWaits = 0;
    quint64 FWaited = 0;
    std::function<void(ManualClock&)> FOnWait;
};
