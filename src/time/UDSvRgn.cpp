// The daylight-saving periods of each region.
#include "UDSvRgn.h"

#include "Ztimrtns.h"

#include "util/strrtns.h"

namespace {

// D itself when D is a Sunday, otherwise the next Sunday.
TDateTime FirstSundayOnOrAfter(TDateTime D) {
    // Sunday is 1, so a Wednesday gives w = 4 and D + 4, the next Sunday.
    const int w = DayOfWeek(D);
    return w == 1 ? D : D + 8 - w;
}

} // namespace

int DaylightSavingRegionStrToInt(const QString& ADSRStr) {
    const QString s = UTrim(ADSRStr);
    if (s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("N"))
        return tdsrgNoDaylightSavings;
    if (s == QLatin1String("1") || s == QLatin1String("Y"))
        return tdsrgNorthAmerica;
    return -1;
}

bool IsDaylightSavingRegionStrValid(const QString& ADSRStr) {
    return DaylightSavingRegionStrToInt(ADSRStr) != -1;
}

bool IsInDaylightSavingPeriod(int ADSRInt, TDateTime ADate, TDateTime ATime) {
    // Any region but North America, -1 included, has no period.
    if (ADSRInt != tdsrgNorthAmerica)
        return false;
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    // ADate gives only the day and ATime only the time of day.
    const TDateTime M = ComposeDateTime(DateOf(ADate), TimeOf(ATime));
    const TDateTime twoAm = EncodeTime(2, 0, 0, 0);
    // A week after the first Sunday of March is the second: if 1 March is a Wednesday, the start
    // is 12 March.
    const TDateTime start = FirstSundayOnOrAfter(EncodeDate(y, 3, 1)) + 7;
    // Compared to the minute: 01:59:59 on the start day is outside, 02:00:30 inside.
    if (IsDtMinsLT(M, ComposeDateTime(start, twoAm)))
        return false;
    const TDateTime end = FirstSundayOnOrAfter(EncodeDate(y, 11, 1));
    if (IsDtMinsGE(M, ComposeDateTime(end, twoAm)))
        return false;
    return true;
}

TDateTime GetDaylightSavingGMTOffsetAdj(int ADSRInt, TDateTime ADate, TDateTime ATime) {
    return IsInDaylightSavingPeriod(ADSRInt, ADate, ATime) ? MinusOneDateTimeHr : 0.0;
}
