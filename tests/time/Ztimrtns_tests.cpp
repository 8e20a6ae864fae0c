// Tests of the date-time helpers.
#include "time/Ztimrtns.h"

#include <gtest/gtest.h>

namespace {

// Combines a date and a time of day into one value; seconds and milliseconds default to 0.
TDateTime At(int y, int m, int d, int h, int mi, int s = 0, int ms = 0) {
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, mi, s, ms));
}

} // namespace

// 10:15:59.999 and 10:15:01 share a minute, so neither is less than the other and each is GE the
// other. The comparisons also hold across midnight and on negative day counts.
TEST(Ztimrtns, MinuteComparisonsIgnoreSecondsAndMilliseconds) {
    const TDateTime a = At(2024, 5, 6, 10, 15, 59, 999);
    const TDateTime b = At(2024, 5, 6, 10, 15, 1);
    EXPECT_FALSE(IsDtMinsLT(a, b));
    EXPECT_TRUE(IsDtMinsGE(a, b));
    EXPECT_FALSE(IsDtMinsLT(b, a));
    EXPECT_TRUE(IsDtMinsGE(b, a));
    EXPECT_TRUE(IsDtMinsLT(b, At(2024, 5, 6, 10, 16)));
    EXPECT_FALSE(IsDtMinsGE(b, At(2024, 5, 6, 10, 16)));
    EXPECT_TRUE(IsDtMinsLT(At(2024, 5, 6, 23, 59), At(2024, 5, 7, 0, 0)));
    EXPECT_TRUE(IsDtMinsLT(At(1899, 12, 29, 6, 0), At(1899, 12, 29, 7, 0))); // negative days
}

// Drops the seconds and milliseconds on either side of day 0; a bare date stays unchanged.
TEST(Ztimrtns, DropDateTimeSecs) {
    EXPECT_EQ(DropDateTimeSecs(At(2024, 5, 6, 10, 15, 59, 999)), At(2024, 5, 6, 10, 15));
    EXPECT_EQ(DropDateTimeSecs(At(1899, 12, 29, 6, 1, 30)), At(1899, 12, 29, 6, 1));
    EXPECT_EQ(DropDateTimeSecs(EncodeDate(2024, 5, 6)), EncodeDate(2024, 5, 6));
}

// Minutes become day fractions: 90 is 01:30, 1440 is a whole day, and 2941 is day 2 plus 01:01. A
// negative count gives NoDateValue.
TEST(Ztimrtns, MinsToDateTime) {
    EXPECT_EQ(MinsToDateTime(0), 0.0);
    EXPECT_EQ(MinsToDateTime(90), EncodeTime(1, 30, 0, 0));
    EXPECT_EQ(MinsToDateTime(1439), EncodeTime(23, 59, 0, 0));
    EXPECT_EQ(MinsToDateTime(1440), 1.0);
    EXPECT_EQ(MinsToDateTime(1440 * 2 + 61), 2.0 + EncodeTime(1, 1, 0, 0));
    EXPECT_EQ(MinsToDateTime(-1), NoDateValue);
}

// Formats the year, month and day zero-padded and separated by dots; the time is dropped, and
// NoDateValue formats as all zeros.
TEST(Ztimrtns, StandardDateString) {
    EXPECT_EQ(DateTimeToStdDateStr(At(2016, 3, 5, 23, 59, 59)), "2016.03.05");
    EXPECT_EQ(DateTimeToStdDateStr(EncodeDate(1, 1, 1)), "0001.01.01");
    EXPECT_EQ(DateTimeToStdDateStr(NoDateValue), "0000.00.00");
}

// Parsing trims blanks and ignores the separators and any trailing text. As the cases show, "0x"
// reads as month 1 and "abcd" as year 1111, while a short field, an impossible date or empty text
// gives NoDateValue.
TEST(Ztimrtns, GetDateTimeFromStdDateStr) {
    EXPECT_EQ(GetDateTimeFromStdDateStr("2016.03.05"), EncodeDate(2016, 3, 5));
    EXPECT_EQ(GetDateTimeFromStdDateStr("  2024.02.29  "), EncodeDate(2024, 2, 29));
    EXPECT_EQ(GetDateTimeFromStdDateStr("2016.03.05 extra"), EncodeDate(2016, 3, 5));
    EXPECT_EQ(GetDateTimeFromStdDateStr("2016-03-05"), EncodeDate(2016, 3, 5));
    EXPECT_EQ(GetDateTimeFromStdDateStr("2021.0x.05"), EncodeDate(2021, 1, 5));
    EXPECT_EQ(GetDateTimeFromStdDateStr("abcd.12.31"), EncodeDate(1111, 12, 31));
    EXPECT_EQ(GetDateTimeFromStdDateStr("2021.13.01"), NoDateValue);
    EXPECT_EQ(GetDateTimeFromStdDateStr("2023.02.29"), NoDateValue);
    EXPECT_EQ(GetDateTimeFromStdDateStr("2021.1.5"), NoDateValue);
    EXPECT_EQ(GetDateTimeFromStdDateStr("   2021.1.5   "), NoDateValue);
    EXPECT_EQ(GetDateTimeFromStdDateStr(""), NoDateValue);
    EXPECT_EQ(GetDateTimeFromStdDateStr("0000.00.00"), NoDateValue);
    // A formatted value parses back to its date only; the 02:00 is lost.
    EXPECT_EQ(GetDateTimeFromStdDateStr(DateTimeToStdDateStr(At(2024, 11, 3, 2, 0))),
              EncodeDate(2024, 11, 3));
}
