// The replaceable clock: tick counter, "now" and the waits.
#pragma once

#include "seam.h"

#include <QDateTime>
#include <QtGlobal>

namespace platform {

// The tick counter, "now" and the message-aware wait all come from one replaceable clock, so
// idle waits, daily restarts and log stamps can be tested without sleeping.
class IClock {
public:
    virtual ~IClock() = default;

    // Milliseconds since an arbitrary start, as a 32-bit counter that wraps around.
    virtual quint32 TickCount() const = 0;

    // The local date and time.
    virtual QDateTime Now() const = 0;

    // Whole seconds since 1970-01-01 UTC, the same instant as Now(). Cheaper than Now() on
    // the system clock, which looks up the zone's rules: callers that only need to know
    // whether the second changed ask this first.
    virtual qint64 SecondsSinceEpoch() const { return Now().toSecsSinceEpoch(); }

    // Returns when an event arrives for this thread or after timeoutMs, whichever comes
    // first. Events that arrived are delivered before it returns.
    virtual void WaitForEventOrTimeout(int timeoutMs) = 0;
};

// The clock that everything uses: the system clock unless a test installed another.
IClock& Clock();

// Installs a clock for the life of the object (tests), then puts the previous one back.
class ScopedClock : public ScopedOverride<IClock> {
public:
    explicit ScopedClock(IClock& clock);
};

// The real clock: the steady clock for ticks, the event dispatcher for the wait.
class SystemClock final : public IClock {
public:
    quint32 TickCount() const override;
    QDateTime Now() const override;
    qint64 SecondsSinceEpoch() const override;
    void WaitForEventOrTimeout(int timeoutMs) override;
};

} // namespace platform
