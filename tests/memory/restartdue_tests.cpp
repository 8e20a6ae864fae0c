// Tests of the daily restart check.
#include "memory/restartdue.h"

#include <gtest/gtest.h>

namespace {

// EncodeDate gives a TDateTime with a date part only, so its time of day is midnight.
TDateTime Day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

TEST(DailyRestart, DueOnceTheDayAndTheTimeAreBothStrictlyLater) {
    const QDate today(2026, 1, 15);
    const TDateTime threeAm = EncodeTime(3, 0, 0, 0);
    const TDateTime lastSecond = EncodeTime(23, 59, 59, 0);
    const struct {
        const char* Case;
        TDateTime LastDate;
        TDateTime RestartTime;
        QTime Now;
        bool Due;
    } cases[] = {
        {"never restarted, no restart time", NoDateValue, 0.0, QTime(0, 0, 1), true},
        {"never restarted, at midnight itself", NoDateValue, 0.0, QTime(0, 0, 0), false},
        {"restarted yesterday, before the time", Day(2026, 1, 14), threeAm, QTime(2, 59, 59),
         false},
        {"restarted yesterday, at the time", Day(2026, 1, 14), threeAm, QTime(3, 0, 0), false},
        {"restarted yesterday, just after", Day(2026, 1, 14), threeAm, QTime(3, 0, 0, 1), true},
        {"restarted last month, in the evening", Day(2025, 12, 1), threeAm, QTime(22, 0), true},
        {"restarted today already", Day(2026, 1, 15), threeAm, QTime(23, 0), false},
        {"last date in the future (clock set back)", Day(2026, 2, 1), threeAm, QTime(23, 0), false},
        {"23:59:59 met only in the last second", Day(2026, 1, 14), lastSecond,
         QTime(23, 59, 59, 500), true},
        {"23:59:59 not met at 23:59:59", Day(2026, 1, 14), lastSecond, QTime(23, 59, 59), false},
        {"a date part in the restart time is ignored", Day(2026, 1, 14), 45000.0 + 0.125,
         QTime(3, 0, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Due only when the current day is strictly after LastDate's day and the current time of
        // day is strictly after RestartTime's time of day. NoDateValue counts as never restarted,
        // a restart time of 0.0 needs a moment after midnight, a last date in the future is never
        // due, and only the fraction 0.125 of 45000.125 counts: one eighth of a day is 03:00.
        EXPECT_EQ(IsDailyRestartDue(QDateTime(today, c.Now), c.LastDate, c.RestartTime), c.Due);
    }
}

} // namespace
