// When the daily restart is due.
#include "restartdue.h"

bool IsDailyRestartDue(const QDateTime& now, TDateTime lastRestartDate, TDateTime restartTime) {
    // Midnight of now's day, so the first test compares whole days.
    const TDateTime today = DateTimeFromQDateTime(QDateTime(now.date(), QTime(0, 0)));
    if (!(today > DateOf(lastRestartDate)))
        return false;
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(TimeOf(restartTime), h, m, s, ms);
    // Example: a restart time of 03:00 gives 10,800,000 ms.
    const int restartMsecs = ((h * 60 + m) * 60 + s) * 1000 + ms;
    return now.time().msecsSinceStartOfDay() > restartMsecs;
}
