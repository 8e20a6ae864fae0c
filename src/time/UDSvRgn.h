// Daylight-saving regions.
#pragma once

#include "tdatetime.h"

#include <QString>

// Daylight-saving regions. Region numbers travel as integers; -1 marks an invalid region text.
enum TDaylightSavingRegion {
    tdsrgNoDaylightSavings = 0,
    tdsrgNorthAmerica = 1,
};

// Minus one hour as a day fraction.
inline constexpr TDateTime MinusOneDateTimeHr = -1.0 / 24.0;

// The trimmed text, letter case ignored: "0", "" or "N" give 0; "1" or "Y" give 1; anything
// else gives -1.
int DaylightSavingRegionStrToInt(const QString& ADSRStr);

// DaylightSavingRegionStrToInt does not give -1.
bool IsDaylightSavingRegionStrValid(const QString& ADSRStr);

// True when the day of ADate at the time of day of ATime lies in the region's daylight-saving
// period. North America: from 02:00 on the second Sunday of March (included) to 02:00 on
// the first Sunday of November (excluded), compared to the minute. Other regions: never.
bool IsInDaylightSavingPeriod(int ADSRInt, TDateTime ADate, TDateTime ATime);

// MinusOneDateTimeHr inside the daylight-saving period, otherwise 0.
TDateTime GetDaylightSavingGMTOffsetAdj(int ADSRInt, TDateTime ADate, TDateTime ATime);
