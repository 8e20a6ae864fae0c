// Converts the web service's UTC times into dispatch time.
#pragma once

#include "time/tdatetime.h"

#include <QString>

#include <memory>

class TtbTable;

// Converts the web service's UTC times into dispatch time: the dispatch time zone's offset
// and daylight-saving region come from the product table TimeZoneMaster in the product data
// folder. The table is read only when time zones are enabled; the session closing all
// tables is harmless, as the next check opens it again. Errors of the table itself (it
// cannot be opened) raise EDatabaseError.
class TzTimeZoneCalc {
public:
    TzTimeZoneCalc(bool TimeZonesEnabled, const QString& DbPath, int DaylightSavingRegion);
    ~TzTimeZoneCalc();
    TzTimeZoneCalc(const TzTimeZoneCalc&) = delete;
    TzTimeZoneCalc& operator=(const TzTimeZoneCalc&) = delete;

    void OpenTznMast();
    void InzCalc();
    // Positions the table on the zone; false when it has no such zone.
    bool TznIdExist(int ATznId);
    // Takes the zone as the dispatch zone when the table holds it with a valid daylight-saving
    // region (any id when time zones are disabled); otherwise false with ErrorMsg set.
    bool IsDispatchTznIdOk(int ATznId);
    // The UTC day of InDate at the time of day of InTime in dispatch time; always true.
    bool ConvertUTCtoDispatchTZDateAndTime(TDateTime& ResultDate, TDateTime& ResultTime,
                                           TDateTime InDate, TDateTime InTime) const;

    int SysDaylightSavingRegion() const { return FSysDaylightSavingRegion; }
    const QString& ErrorMsg() const { return FErrorMsg; }
    int DispatchTimeZone() const { return FDispatchTimeZone; }
    const QString& DispatchGmtOffsetSign() const { return FDispatchGmtOffsetSign; }
    TDateTime DispatchGmtOffset() const { return FDispatchGmtOffset; }
    // The table of TimeZoneMaster; nullptr when time zones are disabled.
    TtbTable* TznMast() const { return FTznMast.get(); }

private:
    std::unique_ptr<TtbTable> FTznMast;
    bool FTimeZonesEnabled;
    int FPVarDaylightSavingRegion;
    int FSysDaylightSavingRegion = 0;
    int FDispatchTimeZone = 0;
    QString FDispatchDayLightSavingStr;
    int FDispatchDayLightSaving = 0;
    QString FDispatchGmtOffsetSign;
    TDateTime FDispatchGmtOffset = 0;
    QString FErrorMsg;
};
