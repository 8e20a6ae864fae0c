// Tests of the daylight-saving regions.
#include "time/UDSvRgn.h"

#include <gtest/gtest.h>

namespace {

// Passes the date and the time of day as two separate values, as IsInDaylightSavingPeriod takes
// them; seconds default to 0.
bool InPeriod(int region, int y, int m, int d, int h, int mi, int s = 0) {
    return IsInDaylightSavingPeriod(region, EncodeDate(y, m, d), EncodeTime(h, mi, s, 0));
}

} // namespace

TEST(DaylightSavingRegion, MinusOneHour) {
    EXPECT_DOUBLE_EQ(MinusOneDateTimeHr, -EncodeTime(1, 0, 0, 0));
}

// Blank text, "0" and "N" give 0, and "1" and "Y" give 1, with blanks trimmed and letter case
// ignored; any other text, even "01" or "Yes", gives -1, and the validity check refuses such a
// text.
TEST(DaylightSavingRegion, RegionTexts) {
    EXPECT_EQ(DaylightSavingRegionStrToInt(""), 0);
    EXPECT_EQ(DaylightSavingRegionStrToInt("0"), 0);
    EXPECT_EQ(DaylightSavingRegionStrToInt("N"), 0);
    EXPECT_EQ(DaylightSavingRegionStrToInt(" n\t"), 0);
    EXPECT_EQ(DaylightSavingRegionStrToInt("   "), 0);
    EXPECT_EQ(DaylightSavingRegionStrToInt("1"), 1);
    EXPECT_EQ(DaylightSavingRegionStrToInt("Y"), 1);
    EXPECT_EQ(DaylightSavingRegionStrToInt("  y  "), 1);
    EXPECT_EQ(DaylightSavingRegionStrToInt("2"), -1);
    EXPECT_EQ(DaylightSavingRegionStrToInt("Yes"), -1);
    EXPECT_EQ(DaylightSavingRegionStrToInt("01"), -1);
    EXPECT_TRUE(IsDaylightSavingRegionStrValid(" y "));
    EXPECT_TRUE(IsDaylightSavingRegionStrValid(""));
    EXPECT_FALSE(IsDaylightSavingRegionStrValid("2"));
}

// In 2024 the period runs from 10 March 02:00 to 3 November 02:00; since only hours and minutes
// are compared, 01:59:59 on the last day is still inside.
TEST(DaylightSavingRegion, NorthAmerica2024Boundaries) {
    EXPECT_FALSE(InPeriod(1, 2024, 3, 10, 1, 59));
    EXPECT_FALSE(InPeriod(1, 2024, 3, 10, 1, 59, 59)); // seconds do not count
    EXPECT_TRUE(InPeriod(1, 2024, 3, 10, 2, 0));
    EXPECT_TRUE(InPeriod(1, 2024, 7, 1, 12, 0));
    EXPECT_TRUE(InPeriod(1, 2024, 11, 3, 1, 59));
    EXPECT_TRUE(InPeriod(1, 2024, 11, 3, 1, 59, 59));
    EXPECT_FALSE(InPeriod(1, 2024, 11, 3, 2, 0));
    EXPECT_FALSE(InPeriod(1, 2024, 12, 31, 23, 59));
    EXPECT_FALSE(InPeriod(1, 2024, 1, 1, 0, 0));
}

// The date argument carries 23:00 and the time argument a date in 2000; the result is false, so
// only 10 March itself at 01:59 was tested, which is just before the start.
TEST(DaylightSavingRegion, OnlyTheDayOfTheDateAndTheTimeOfTheTimeCount) {
    const TDateTime date = EncodeDate(2024, 3, 10) + EncodeTime(23, 0, 0, 0);
    const TDateTime time = EncodeDate(2000, 1, 1) + EncodeTime(1, 59, 0, 0);
    EXPECT_FALSE(IsInDaylightSavingPeriod(1, date, time));
}

// Before 1899-12-30 the day counts are negative; the change times are the same 02:00.
TEST(DaylightSavingRegion, BoundariesBeforeDayZero) {
    // Each case checks one change day on either side of its 02:00 boundary, for years far before
    // day 0, down to year 1.
    const struct {
        int Y, M, D, H, Mi;
        bool In;
    } cases[] = {
        {1850, 3, 10, 1, 59, false}, {1850, 3, 10, 2, 0, true},     {1850, 7, 1, 12, 0, true},
        {1850, 11, 3, 1, 59, true},  {1850, 11, 3, 2, 0, false},    {1013, 3, 14, 1, 59, false},
        {1013, 3, 14, 2, 0, true},   {1013, 11, 7, 1, 59, true},    {1013, 11, 7, 2, 0, false},
        {1, 7, 1, 0, 0, true},       {1899, 12, 29, 23, 59, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InPeriod(1, c.Y, c.M, c.D, c.H, c.Mi), c.In)
            << c.Y << "-" << c.M << "-" << c.D << " " << c.H << ":" << c.Mi;
}

// Because 1 March 2026 is a Sunday (1), the 1st counts as the first Sunday and the start falls on
// the 8th, not the 15th.
TEST(DaylightSavingRegion, WhenMarchStartsOnASundayThePeriodStartsOnThe8th) {
    ASSERT_EQ(DayOfWeek(EncodeDate(2026, 3, 1)), 1);
    EXPECT_FALSE(InPeriod(1, 2026, 3, 8, 1, 59));
    EXPECT_TRUE(InPeriod(1, 2026, 3, 8, 2, 0));
    // 1 November 2026 is a Sunday too: the period ends that day.
    EXPECT_TRUE(InPeriod(1, 2026, 11, 1, 1, 59));
    EXPECT_FALSE(InPeriod(1, 2026, 11, 1, 2, 0));
}

TEST(DaylightSavingRegion, Adjustment) {
    const TDateTime summer = EncodeDate(2024, 7, 1);
    const TDateTime noon = EncodeTime(12, 0, 0, 0);
    // Inside the period, region 1 moves the offset back one hour. Outside the period, or for
    // regions 0, -1 and 2, the adjustment is exactly 0.
    EXPECT_EQ(GetDaylightSavingGMTOffsetAdj(1, summer, noon), MinusOneDateTimeHr);
    EXPECT_EQ(GetDaylightSavingGMTOffsetAdj(1, EncodeDate(2024, 1, 15), noon), 0.0);
    EXPECT_EQ(GetDaylightSavingGMTOffsetAdj(0, summer, noon), 0.0);
    EXPECT_EQ(GetDaylightSavingGMTOffsetAdj(-1, summer, noon), 0.0);
    EXPECT_EQ(GetDaylightSavingGMTOffsetAdj(2, summer, noon), 0.0);
    EXPECT_FALSE(IsInDaylightSavingPeriod(0, summer, noon));
    EXPECT_FALSE(IsInDaylightSavingPeriod(-1, summer, noon));
}
