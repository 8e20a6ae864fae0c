// The daily restart check: today against the last restart, now against the restart time.
#pragma once

#include "time/tdatetime.h"

#include <QDateTime>

// The daily restart is due when today is later than the day of the last restart and the time
// of day is later than the restart time, both strictly; times are compared to the
// millisecond, so a restart time of 03:00 is not yet met at 03:00:00.000. The last restart
// day may be the no-date value (never restarted); only the time-of-day part of restartTime
// counts. Once the restart has stored today as its day, the check stays false until the
// next day.
bool IsDailyRestartDue(const QDateTime& now, TDateTime lastRestartDate, TDateTime restartTime);
