// Tests of the day-count date-times.
#include "time/tdatetime.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

namespace {

// Built in the default time spec, so it matches what QDateTimeFromDateTime returns.
QDateTime At(int y, int m, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

// Converts to a day count and back; on failure the message shows the ISO text with milliseconds.
void ExpectRoundTrip(const QDateTime& dt) {
    const TDateTime v = DateTimeFromQDateTime(dt);
    EXPECT_EQ(QDateTimeFromDateTime(v), dt) << dt.toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

// Day 0 is 1899-12-30, so 1900-01-01 is day 2. 0001-01-01 lies one day above NoDateValue, and
// 9999-12-31 is the last day, 2958465.
TEST(TDateTime, DayCountsOfKnownDates) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 3, 10), 45361.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), NoDateValue + 1);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
}

// Any part out of range gives NoDateValue: 29 February in a common year, month 13, years 0 and
// 10000, hour 24, minute 60, a negative second or 1000 ms.
TEST(TDateTime, InvalidDatesAndTimesGiveTheNoDateValue) {
    EXPECT_EQ(EncodeDate(2023, 2, 29), NoDateValue);
    EXPECT_EQ(EncodeDate(2021, 13, 1), NoDateValue);
    EXPECT_EQ(EncodeDate(0, 1, 1), NoDateValue);
    EXPECT_EQ(EncodeDate(10000, 1, 1), NoDateValue);
    EXPECT_EQ(EncodeTime(24, 0, 0, 0), NoDateValue);
    EXPECT_EQ(EncodeTime(0, 60, 0, 0), NoDateValue);
    EXPECT_EQ(EncodeTime(0, 0, -1, 0), NoDateValue);
    EXPECT_EQ(EncodeTime(0, 0, 0, 1000), NoDateValue);
}

// 12:00 is half a day; the last millisecond is 86399999 of the 86400000 ms in a day.
TEST(TDateTime, TimesAreDayFractions) {
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
}

// For negative days the integer part is the day and the time is subtracted: day -1 at 06:00 is -1
// - 0.25 = -1.25. DateOf therefore gives -1 and TimeOf gives 0.25.
TEST(TDateTime, NegativeDayCountsHoldTheTimeAsTheFractionsAbsoluteValue) {
    // 1899-12-29 06:00 is -1.25, not -0.75.
    EXPECT_EQ(DateTimeFromQDateTime(At(1899, 12, 29, 6, 0, 0, 0)), -1.25);
    EXPECT_EQ(QDateTimeFromDateTime(-1.25), At(1899, 12, 29, 6, 0, 0, 0));
    EXPECT_EQ(ComposeDateTime(-1.0, 0.25), -1.25);
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    int y, m, d, h, mi, s, ms;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, mi, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(6, 0));
}

// The loop steps 86400000 / 997 + 7 = 86666 ms, so about a thousand times of day are checked on
// each side of day 0.
TEST(TDateTime, RoundTripsAreExactToTheMillisecond) {
    ExpectRoundTrip(At(2024, 2, 29, 23, 59, 59, 999)); // a leap day
    ExpectRoundTrip(At(2024, 2, 29, 0, 0, 0, 1));
    ExpectRoundTrip(At(1899, 12, 29, 23, 59, 59, 999)); // day -1
    ExpectRoundTrip(At(1800, 6, 15, 13, 14, 15, 16));   // a negative day count
    ExpectRoundTrip(At(1899, 12, 30, 0, 0, 0, 1));
    ExpectRoundTrip(At(1, 1, 1, 0, 0, 0, 1));
    ExpectRoundTrip(At(9999, 12, 31, 23, 59, 59, 999));
    for (int ms = 0; ms < 86400000; ms += 86400000 / 997 + 7) {
        ExpectRoundTrip(QDateTime(QDate(2016, 3, 5), QTime::fromMSecsSinceStartOfDay(ms)));
        ExpectRoundTrip(QDateTime(QDate(1850, 3, 5), QTime::fromMSecsSinceStartOfDay(ms)));
    }
}

TEST(TDateTime, PartsRoundTrip) {
    // Decoding must give back each part exactly, even the 123 ms.
    const TDateTime v = ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(17, 45, 30, 123));
    int y, m, d, h, mi, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, mi, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 2, 29));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(17, 45, 30, 123));
    EXPECT_EQ(DateOf(v), EncodeDate(2024, 2, 29));
    // The fraction of a large day count is a little less precise, but well within 1 ms.
    EXPECT_NEAR(TimeOf(v), EncodeTime(17, 45, 30, 123), 0.01 / 86400000.0);
}

// 10:00 plus 0.6 ms rounds up to 10:00:00.001. Day 45361 (10 March 2024) plus 0.3 ms short of
// midnight rounds to 00:00, and the date carries over to 11 March.
TEST(TDateTime, FractionsRoundToTheNearestMillisecondAndCarryIntoTheNextDay) {
    int y, m, d, h, mi, s, ms;
    DecodeTime(EncodeTime(10, 0, 0, 0) + 0.6 / 86400000.0, h, mi, s, ms);
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(10, 0, 0, 1));
    const TDateTime almostMidnight = 45361.0 + 86399999.7 / 86400000.0;
    DecodeDate(almostMidnight, y, m, d);
    DecodeTime(almostMidnight, h, mi, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 3, 11));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(0, 0));
}

// The parts start at -1, so the zeros show that DecodeDate wrote them. NoDateValue converts to an
// invalid QDateTime, and an invalid QDateTime converts back to NoDateValue.
TEST(TDateTime, TheNoDateValueLiesOutsideTheCalendar) {
    int y = -1, m = -1, d = -1;
    DecodeDate(NoDateValue, y, m, d);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(QDateTimeFromDateTime(NoDateValue).isValid());
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), NoDateValue);
}

// A UTC value is not moved to local time: 12:00 UTC becomes the day plus 0.5.
TEST(TDateTime, QDateTimeValuesKeepTheirWallClockTime) {
    const QDateTime utc(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(DateTimeFromQDateTime(utc), EncodeDate(2024, 7, 1) + 0.5);
}

// 1 is Sunday and 7 is Saturday. The loop checks 1600 days around day 0 against Qt, whose Monday-1
// to Sunday-7 numbers map through % 7 + 1 (Sunday 7 becomes 1). -1.75 is day -1 at 18:00, a
// Friday.
TEST(TDateTime, DayOfWeekCountsFromSunday) {
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 31)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29) + 0.75), 5); // Thursday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);       // Friday, day -1
    EXPECT_EQ(DayOfWeek(-1.75), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 23)), 7); // day -7
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);      // Monday
    for (int day = -800; day < 800; ++day)
        EXPECT_EQ(DayOfWeek(day), QDate(1899, 12, 30).addDays(day).dayOfWeek() % 7 + 1);
}

TEST(TDateTime, NowComesFromThePlatformClock) {
    ManualClock clock(1000, At(2016, 3, 5, 14, 30, 15, 250));
    // While the scoped object lives, Now reads the manual clock's wall time, down to the
    // millisecond.
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(QDateTimeFromDateTime(Now()), At(2016, 3, 5, 14, 30, 15, 250));
}

// Shifts move along the calendar whichever side of day 0 the value and the result lie.
TEST(TDateTime, ShiftsMoveAlongTheCalendarOnBothSidesOfDayZero) {
    const auto at = [](int y, int m, int d, int h, int mi) {
        return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, mi, 0, 0));
    };
    // Negative spans move back in time, including back across midnight and across day 0.
    const TDateTime hour = EncodeTime(1, 0, 0, 0);
    const struct {
        TDateTime From, Span, To;
    } cases[] = {
        {at(1850, 6, 1, 12, 0), hour, at(1850, 6, 1, 13, 0)},
        {at(1850, 6, 1, 12, 0), -hour, at(1850, 6, 1, 11, 0)},
        {at(1850, 6, 1, 0, 30), -hour, at(1850, 5, 31, 23, 30)},
        {at(1899, 12, 29, 23, 30), hour, at(1899, 12, 30, 0, 30)},
        {at(1899, 12, 30, 0, 30), -hour, at(1899, 12, 29, 23, 30)},
        {at(2024, 12, 31, 23, 30), hour, at(2025, 1, 1, 0, 30)},
        {at(1, 1, 1, 0, 0), 5 * hour, at(1, 1, 1, 5, 0)},
    };
    // Dates are compared exactly. Times are allowed 1e-9 of a day (86.4 microseconds), since
    // adding a span to a day count can shift the fraction slightly.
    for (const auto& c : cases) {
        const TDateTime got = ShiftDateTime(c.From, c.Span);
        EXPECT_EQ(DateOf(got), DateOf(c.To)) << c.From;
        EXPECT_NEAR(TimeOf(got), TimeOf(c.To), 1e-9) << c.From;
    }
    // Past the last day the value leaves the calendar; the caller refuses it.
    int y, m, d;
    // One hour past 9999-12-31 23:30 lands on a day after the calendar, which decodes with year 0.
    DecodeDate(ShiftDateTime(at(9999, 12, 31, 23, 30), hour), y, m, d);
    EXPECT_EQ(y, 0);
}
