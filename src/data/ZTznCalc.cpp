// The time zone calculator: UTC to dispatch time with the daylight-saving rules.
#include "ZTznCalc.h"

#include "tbtables.h"

#include "time/UDSvRgn.h"

namespace {

// Later than about 23:59:59.136: the result moves to the start of the next day.
constexpr TDateTime LastTimeOfDay = 0.99999;
// Goes with LastTimeOfDay: a converted time later than 0.99999 of a day becomes this small
// positive time, about 0.864 seconds, on the next date. The result therefore never sits at the
// very end of a day.
constexpr TDateTime FirstTimeOfDay = 0.00001;

} // namespace

TzTimeZoneCalc::TzTimeZoneCalc(bool TimeZonesEnabled, const QString& DbPath,
                               int DaylightSavingRegion)
    : FTimeZonesEnabled(TimeZonesEnabled), FPVarDaylightSavingRegion(DaylightSavingRegion) {
    // With time zones disabled no table is made and FTznMast stays null. OpenTznMast and
    // IsDispatchTznIdOk test the flag first, but TznIdExist does not, so it may only be called
    // with time zones enabled.
    if (!FTimeZonesEnabled)
        return;
    FTznMast = std::make_unique<TtbTable>(nullptr);
    FTznMast->setObjectName(QStringLiteral("TznMast"));
    FTznMast->SetDatabaseName(DbPath);
    FTznMast->SetTableName(QStringLiteral("TimeZoneMaster"));
    FTznMast->SetReadOnly(true);
    FTznMast->SetIndexName(QStringLiteral("0"));
}

TzTimeZoneCalc::~TzTimeZoneCalc() = default;

void TzTimeZoneCalc::OpenTznMast() {
    if (FTimeZonesEnabled && !FTznMast->Active())
        FTznMast->Open();
}

void TzTimeZoneCalc::InzCalc() {
    // Clears the last error and reopens the table, so a closing of all session tables between
    // checks is undone before the look-up.
    FErrorMsg.clear();
    OpenTznMast();
}

bool TzTimeZoneCalc::TznIdExist(int ATznId) {
    return FTznMast->FindKey(ATznId);
}

bool TzTimeZoneCalc::IsDispatchTznIdOk(int ATznId) {
    InzCalc();
    // Both values are reset before any test, so a failed check leaves zone 0 and the configured
    // region rather than the previous zone. A disabled calculator returns true with exactly these
    // values.
    FDispatchTimeZone = 0;
    FSysDaylightSavingRegion = FPVarDaylightSavingRegion;
    if (!FTimeZonesEnabled)
        return true;
    if (!TznIdExist(ATznId)) {
        FErrorMsg = QStringLiteral("DispatchTimeZone variable in QivSys.inifile : ") +
                    QString::number(ATznId) + QStringLiteral(" is not a valid TimeZone Id");
        return false;
    }
    // The three fields are read from the row that FindKey just positioned the table on.
    FDispatchTimeZone = ATznId;
    FDispatchDayLightSavingStr = FTznMast->FieldByName(QStringLiteral("DayLightSaving")).AsString();
    FDispatchGmtOffsetSign = FTznMast->FieldByName(QStringLiteral("GmtOffsetSign")).AsString();
    FDispatchGmtOffset = FTznMast->FieldByName(QStringLiteral("GmtOffset")).AsDateTime();
    if (!IsDaylightSavingRegionStrValid(FDispatchDayLightSavingStr)) {
        FErrorMsg = QStringLiteral("DispatchTimeZone variable in QivSys.ini file : ") +
                    QString::number(ATznId) +
                    QStringLiteral(" points to an a timezone record containing ") +
                    QStringLiteral(" an invalid Daylight Saving Region :") +
                    FDispatchDayLightSavingStr;
        return false;
    }
    FDispatchDayLightSaving = DaylightSavingRegionStrToInt(FDispatchDayLightSavingStr);
    // The zone's own daylight-saving region replaces the configured one for every later
    // conversion.
    FSysDaylightSavingRegion = FDispatchDayLightSaving;
    return true;
}

// Uses the fields set by IsDispatchTznIdOk. The sign "+" adds the offset's time of day, and any
// other sign subtracts it: for example, 02:00 UTC with "-" and 05:00 becomes 21:00 on the previous
// date before the daylight-saving step. When disabled, the empty sign subtracts a zero offset, so
// only the region's adjustment applies.
bool TzTimeZoneCalc::ConvertUTCtoDispatchTZDateAndTime(TDateTime& ResultDate, TDateTime& ResultTime,
                                                       TDateTime InDate, TDateTime InTime) const {
    ResultDate = 0;
    ResultTime = 0;
    TDateTime T = ComposeDateTime(DateOf(InDate), TimeOf(InTime));
    const TDateTime offset = TimeOf(FDispatchGmtOffset);
    T = ShiftDateTime(T, FDispatchGmtOffsetSign == QLatin1String("+") ? offset : -offset);
    // The daylight-saving test is made on the standard-time moment.
    T = ShiftDateTime(
        T, -GetDaylightSavingGMTOffsetAdj(FSysDaylightSavingRegion, DateOf(T), TimeOf(T)));
    ResultDate = DateOf(T);
    ResultTime = TimeOf(T);
    // For example, 23:59:59.5 is past 0.99999, so the result becomes the next date at
    // FirstTimeOfDay.
    if (ResultTime > LastTimeOfDay) {
        ResultDate += 1;
        ResultTime = FirstTimeOfDay;
    }
    return true;
}
