// Day-count date-times to and from QDate, QTime and QDateTime.
#include "tdatetime.h"

#include "platform/clock.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// The day counts of 0001-01-01 and 9999-12-31.
constexpr qint64 MinDay = -693593;
constexpr qint64 MaxDay = 2958465;

QDate BaseDate() {
    return QDate(1899, 12, 30);
}

// v rounded to the millisecond, as a signed day count and the milliseconds of the time of
// day. Rounding the whole value lets 23:59:59.9999 carry into the next day.
struct DayAndMSecs {
    qint64 day = 0;
    qint64 msecs = 0;
};

bool Split(TDateTime v, DayAndMSecs& out) {
    if (!std::isfinite(v) || std::fabs(v) > MaxDay + 1.0)
        return false;
    const qint64 total = std::llround(v * MSecsPerDay);
    out.day = total / MSecsPerDay;
    out.msecs = std::llabs(total % MSecsPerDay);
    return true;
}

bool InRange(const DayAndMSecs& dm) {
    return dm.day >= MinDay && dm.day <= MaxDay;
}

TDateTime FromParts(qint64 day, qint64 msecs) {
    return ComposeDateTime(TDateTime(day), TDateTime(msecs) / MSecsPerDay);
}

} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime& dt) {
    if (!dt.isValid())
        return NoDateValue;
    return FromParts(BaseDate().daysTo(dt.date()), dt.time().msecsSinceStartOfDay());
}

QDateTime QDateTimeFromDateTime(TDateTime v) {
    DayAndMSecs dm;
    if (!Split(v, dm) || !InRange(dm))
        return QDateTime();
    return QDateTime(BaseDate().addDays(dm.day), QTime::fromMSecsSinceStartOfDay(int(dm.msecs)));
}

TDateTime EncodeDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return NoDateValue;
    return TDateTime(BaseDate().daysTo(QDate(y, m, d)));
}

TDateTime EncodeTime(int h, int m, int s, int ms) {
    if (h < 0 || h >= 24 || m < 0 || m >= 60 || s < 0 || s >= 60 || ms < 0 || ms >= 1000)
        return NoDateValue;
    return TDateTime(((h * 60 + m) * 60 + s) * 1000 + ms) / MSecsPerDay;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    return date < 0 ? date - time : date + time;
}

TDateTime ShiftDateTime(TDateTime v, TDateTime span) {
    DayAndMSecs dm;
    if (!Split(v, dm) || !std::isfinite(span) || std::fabs(span) > 2.0 * MaxDay)
        return v + span;
    // The moment as milliseconds since day 0, whichever side of it the day lies.
    const qint64 moment = dm.day * MSecsPerDay + dm.msecs + std::llround(span * MSecsPerDay);
    qint64 day = moment / MSecsPerDay;
    qint64 msecs = moment % MSecsPerDay;
    if (msecs < 0) {
        day -= 1;
        msecs += MSecsPerDay;
    }
    return FromParts(day, msecs);
}

void DecodeDate(TDateTime v, int& y, int& m, int& d) {
    DayAndMSecs dm;
    if (!Split(v, dm) || !InRange(dm)) {
        y = m = d = 0;
        return;
    }
    BaseDate().addDays(dm.day).getDate(&y, &m, &d);
}

void DecodeTime(TDateTime v, int& h, int& mi, int& s, int& ms) {
    DayAndMSecs dm;
    Split(v, dm); // leaves 0 for a value it cannot split
    const int msecs = int(dm.msecs);
    h = msecs / 3600000;
    mi = msecs / 60000 % 60;
    s = msecs / 1000 % 60;
    ms = msecs % 1000;
}

TDateTime DateOf(TDateTime v) {
    return std::trunc(v);
}

TDateTime TimeOf(TDateTime v) {
    return std::fabs(v - std::trunc(v));
}

int DayOfWeek(TDateTime v) {
    DayAndMSecs dm;
    Split(v, dm);
    // Day 0, 1899-12-30, was a Saturday.
    return int(((dm.day + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
    return DateTimeFromQDateTime(platform::Clock().Now());
}
