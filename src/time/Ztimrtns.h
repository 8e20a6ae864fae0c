// Date-time helpers: minute-precision comparisons and minute counts.
#pragma once

#include "tdatetime.h"

#include <QString>

// Date-time helpers: minute-precision comparisons, dropping seconds, minute counts as
// date-times and the standard date string "yyyy.mm.dd" of the INI files.

// A earlier than B, comparing year, month, day, hour and minute (seconds and milliseconds
// ignored).
bool IsDtMinsLT(TDateTime A, TDateTime B);

// A not earlier than B, compared as IsDtMinsLT does.
bool IsDtMinsGE(TDateTime A, TDateTime B);

// The same day, hour and minute with seconds and milliseconds zero.
TDateTime DropDateTimeSecs(TDateTime aDateTime);

// xmin div 1440 whole days plus (xmin div 60) mod 24 hours and xmin mod 60 minutes.
// Defined for non-negative counts; a negative count gives NoDateValue.
TDateTime MinsToDateTime(int xmin);

// xdt's date as "yyyy.mm.dd"; "0000.00.00" for NoDateValue and other values outside the
// calendar.
QString DateTimeToStdDateStr(TDateTime xdt);

// The date (at 00:00) of a standard date string: spaces around it are removed, fewer than 10
// characters give NoDateValue; of the first 10 characters, positions 1-4 are the year, 6-7
// the month and 9-10 the day, each non-digit counting as the digit 1. NoDateValue when these
// do not form a date.
TDateTime GetDateTimeFromStdDateStr(const QString& AStddateStr);
