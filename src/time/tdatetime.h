// The program's date-time: a day count since 1899-12-30.
#pragma once

#include <QDateTime>

// The program's date-time: a day count, whole days since 1899-12-30 and the time of day as
// the fraction. For a negative count the time of day is the fraction's absolute value:
// -1.25 is 1899-12-29 06:00. The calendar is the proleptic Gregorian one, years 1 to 9999.
// Every conversion between these values and calendar parts or Qt's types lives here.
using TDateTime = double;

// The no-date value: one day before 0001-01-01. It decodes to year, month and day 0.
constexpr TDateTime NoDateValue = -693594.0;

// The wall-clock date and time that dt shows, whatever its time spec; NoDateValue when dt is
// not valid.
TDateTime DateTimeFromQDateTime(const QDateTime& dt);

// The local date and time of v, to the millisecond (rounded). Invalid when v lies outside
// 0001-01-01 .. 9999-12-31 (NoDateValue among them) or is not a number. A local time that
// does not exist (a daylight-saving gap) is moved the way QDateTime moves it.
QDateTime QDateTimeFromDateTime(TDateTime v);

// The day count of a date at 00:00; NoDateValue when y, m, d do not form a date of the years
// 1 to 9999.
TDateTime EncodeDate(int y, int m, int d);

// The day fraction of a time of day; NoDateValue unless 0 <= h < 24, 0 <= m < 60,
// 0 <= s < 60 and 0 <= ms < 1000.
TDateTime EncodeTime(int h, int m, int s, int ms);

// A date (whole days) and a time of day (a fraction) as one value: date + time, or
// date - time when the date is negative.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// v moved along the calendar by span days (negative: earlier), to the millisecond. Works on
// both sides of day 0: plain addition would move a negative value's time of day the wrong way.
// The result may leave 0001-01-01 .. 9999-12-31; a value that is not a number stays one.
TDateTime ShiftDateTime(TDateTime v, TDateTime span);

// The calendar date of v (after rounding v to the millisecond); 0, 0, 0 when v lies outside
// 0001-01-01 .. 9999-12-31 or is not a number.
void DecodeDate(TDateTime v, int& y, int& m, int& d);

// The time of day of v, rounded to the millisecond; all 0 for a value that is not a number or
// lies more than 2958466 days from day 0.
void DecodeTime(TDateTime v, int& h, int& mi, int& s, int& ms);

// The whole part of v (the day).
TDateTime DateOf(TDateTime v);

// The time of day of v as a fraction from 0 to 1: the absolute value of v's fractional part.
TDateTime TimeOf(TDateTime v);

// The weekday of v's date: Sunday = 1 .. Saturday = 7.
int DayOfWeek(TDateTime v);

// The current local date and time of the platform clock.
TDateTime Now();
