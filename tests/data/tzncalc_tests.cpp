// Tests of the time zone calculator.
#include "tables_fixture.h"
#include "temp_folder.h"

#include "data/ZTznCalc.h"
#include "data/tbtables.h"
#include "data/tbtool.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A product folder whose TimeZoneMaster holds the zones of the examples.
class TimeZoneCalcTest : public ::testing::Test {
protected:
    // Zones 1 and 2 share -05:00 and differ only in their region, 0 against Y. Zone 5 carries
    // region 2, which the calculator refuses.
    TimeZoneCalcTest() {
        tbtool::CreateTableFile(FTemp.Path(), QStringLiteral("TimeZoneMaster"));
        ImportRows(FTemp.Path(), QStringLiteral("TimeZoneMaster"),
                   "TznID,TznCode,GmtOffsetSign,GmtOffset,DayLightSaving\n"
                   "1,EST,-,05:00:00,0\n"
                   "2,EDT,-,05:00:00,Y\n"
                   "3,CET,+,01:00:00,0\n"
                   "4,UTC,+,00:00:00,N\n"
                   "5,BAD,-,05:00:00,2\n");
    }

    TempFolder FTemp;
};

// Builds a TDateTime from calendar parts; seconds and milliseconds default to zero.
TDateTime At(int y, int m, int d, int h, int mi, int s = 0, int ms = 0) {
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, mi, s, ms));
}

// In zone 2 the March change shows as 06:59 UTC giving 01:59 at -05:00, while 07:00 UTC gives
// 03:00, an hour further on.
TEST_F(TimeZoneCalcTest, ConvertsUtcIntoDispatchTime) {
    // With Enabled false the zone is 0 and the settings' region alone decides the shift: region 1
    // turns 12:00 UTC on 1 July into 13:00, and region 0 leaves it as it is.
    const struct {
        const char* Name;
        bool Enabled;
        int Region; // of the product settings
        int Zone;
        TDateTime Utc;
        TDateTime Expected;
    } cases[] = {
        {"-05:00 without daylight saving", true, 0, 1, At(2024, 1, 15, 3, 30),
         At(2024, 1, 14, 22, 30)},
        {"-05:00 in summer", true, 0, 2, At(2024, 7, 1, 12, 0), At(2024, 7, 1, 8, 0)},
        {"-05:00 just before the March change", true, 0, 2, At(2024, 3, 10, 6, 59),
         At(2024, 3, 10, 1, 59)},
        {"-05:00 at the March change", true, 0, 2, At(2024, 3, 10, 7, 0), At(2024, 3, 10, 3, 0)},
        {"+01:00 across new year", true, 0, 3, At(2024, 12, 31, 23, 30), At(2025, 1, 1, 0, 30)},
        {"23:59:59.5 moves to the next day", true, 0, 4, At(2024, 5, 5, 23, 59, 59, 500),
         EncodeDate(2024, 5, 6) + 0.00001},
        {"+01:00 before 1899-12-30", true, 0, 3, At(1850, 6, 1, 12, 0), At(1850, 6, 1, 13, 0)},
        {"+01:00 in the year 1013", true, 0, 3, At(1013, 1, 15, 15, 9, 2),
         At(1013, 1, 15, 16, 9, 2)},
        {"-05:00 across midnight before day 0", true, 0, 1, At(1850, 6, 1, 3, 0),
         At(1850, 5, 31, 22, 0)},
        {"-05:00 back across day 0", true, 0, 1, At(1899, 12, 30, 3, 0), At(1899, 12, 29, 22, 0)},
        {"+01:00 forward across day 0", true, 0, 3, At(1899, 12, 29, 23, 30),
         At(1899, 12, 30, 0, 30)},
        {"-05:00 in a summer before day 0", true, 0, 2, At(1850, 7, 1, 12, 0),
         At(1850, 7, 1, 8, 0)},
        {"-05:00 on the first day of the calendar", true, 0, 1, At(1, 1, 1, 12, 0),
         At(1, 1, 1, 7, 0)},
        {"disabled: UTC with the settings' region 1", false, 1, 0, At(2024, 7, 1, 12, 0),
         At(2024, 7, 1, 13, 0)},
        {"disabled: UTC unchanged with region 0", false, 0, 0, At(2024, 7, 1, 12, 0),
         At(2024, 7, 1, 12, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new calculator for every case, so no zone or message carries over.
        TzTimeZoneCalc calc(c.Enabled, FTemp.Path(), c.Region);
        // The zone must be accepted before converting; on failure the calculator's own message is
        // shown.
        ASSERT_TRUE(calc.IsDispatchTznIdOk(c.Zone)) << calc.ErrorMsg().toStdString();
        // -1 marks outputs the call did not write.
        TDateTime date = -1, time = -1;
        // The date and the time of day come from separate values.
        EXPECT_TRUE(calc.ConvertUTCtoDispatchTZDateAndTime(
            date, time, ComposeDateTime(DateOf(c.Utc), 0.75), TimeOf(c.Utc) + 3));
        // The date must match exactly, the time within 1e-9 of a day.
        EXPECT_EQ(date, DateOf(c.Expected));
        EXPECT_NEAR(time, TimeOf(c.Expected), 1e-9);
    }
}

TEST_F(TimeZoneCalcTest, RefusesZonesItCannotUse) {
    const struct {
        int Zone;
        const char* Message;
    } cases[] = {
        {99, "DispatchTimeZone variable in QivSys.inifile : 99 is not a valid TimeZone Id"},
        {5, "DispatchTimeZone variable in QivSys.ini file : 5 points to an a timezone record "
            "containing  an invalid Daylight Saving Region :2"},
    };
    // Both refusals use one calculator, so each message replaces the one before it.
    TzTimeZoneCalc calc(true, FTemp.Path(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zone);
        EXPECT_FALSE(calc.IsDispatchTznIdOk(c.Zone));
        EXPECT_EQ(calc.ErrorMsg(), QString::fromLatin1(c.Message));
    }
    // The next good check clears the message.
    EXPECT_TRUE(calc.IsDispatchTznIdOk(2));
    EXPECT_EQ(calc.ErrorMsg(), "");
    // The region stays the one given to the constructor, and the dispatch zone becomes the
    // accepted id 2.
    EXPECT_EQ(calc.SysDaylightSavingRegion(), 1);
    EXPECT_EQ(calc.DispatchTimeZone(), 2);
}

TEST_F(TimeZoneCalcTest, DisabledTimeZonesAcceptAnyIdWithoutATable) {
    // Disabled, the folder need not exist: no table is opened, every id passes, and the stored
    // dispatch zone stays 0 even after 12345 was accepted.
    TzTimeZoneCalc calc(false, FTemp.FilePath(QStringLiteral("nowhere")), 1);
    EXPECT_TRUE(calc.IsDispatchTznIdOk(0));
    EXPECT_TRUE(calc.IsDispatchTznIdOk(12345));
    EXPECT_EQ(calc.TznMast(), nullptr);
    EXPECT_EQ(calc.DispatchTimeZone(), 0);
    EXPECT_EQ(calc.SysDaylightSavingRegion(), 1);
}

TEST_F(TimeZoneCalcTest, ReopensTheTableAfterAllTablesWereClosed) {
    TzTimeZoneCalc calc(true, FTemp.Path(), 0);
    ASSERT_TRUE(calc.IsDispatchTznIdOk(3));
    // Closing all tables of the session leaves the calculator's table inactive; the next check
    // must reopen it and read zone 3's sign and offset.
    Session().Close();
    EXPECT_FALSE(calc.TznMast()->Active());
    EXPECT_TRUE(calc.IsDispatchTznIdOk(3));
    EXPECT_EQ(calc.DispatchGmtOffsetSign(), "+");
    EXPECT_EQ(calc.DispatchGmtOffset(), EncodeTime(1, 0, 0, 0));
}

TEST_F(TimeZoneCalcTest, AMissingTableRaisesTheDatabaseError) {
    // Without the table file the check throws instead of returning false.
    ASSERT_TRUE(QFile::remove(FTemp.FilePath(QStringLiteral("TznMast.dat"))));
    TzTimeZoneCalc calc(true, FTemp.Path(), 0);
    EXPECT_THROW(calc.IsDispatchTznIdOk(1), EDatabaseError);
}

} // namespace
