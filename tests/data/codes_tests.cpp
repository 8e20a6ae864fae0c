// Tests of the call types and process results.
#include "data/UJexCtyp.h"
#include "data/UJexPRst.h"

#include "config/zInter.h"

#include <gtest/gtest.h>

// The base type has no items: Count is 0, even code 0 is out of bounds, and GetText gives the code
// followed by "-not found".
TEST(TuIntegerBaseType, TheBaseIsEmpty) {
    const TuIntegerBaseType base;
    EXPECT_EQ(base.Count(), 0);
    EXPECT_EQ(base.ChildModuleClassName(), "TuIntegerBaseType");
    EXPECT_TRUE(base.OutOfBounds(0));
    EXPECT_EQ(base.GetText(99), "99-not found");
}

TEST(TuIntegerBaseType, ErrorMessageNamesTheClass) {
    const TuIntegerBaseTypeError error(QStringLiteral("TuJexCallType"), QStringLiteral("bad"));
    // what() joins the class name and the text as "<class> Error:\r\n<text>".
    EXPECT_STREQ(error.what(), "TuJexCallType Error:\r\nbad");
}

TEST(TuJexCallType, Texts) {
    const TuJexCallType types;
    EXPECT_EQ(types.ChildModuleClassName(), "TuJexCallType");
    // There are 14 call types with codes 0 to 13, and TypesStringList holds one text for each.
    // Items gives the same texts as GetText.
    EXPECT_EQ(types.Count(), 14);
    EXPECT_EQ(types.TypesStringList().size(), 14);
    EXPECT_EQ(types.GetText(tjctUnknown), "Unknown");
    EXPECT_EQ(types.GetText(tjctCheckIn), "Check In");
    EXPECT_EQ(types.GetText(tjctLunchCheckOut), "Lunch Check Out");
    EXPECT_EQ(types.GetText(tjctLunchCheckIn), "Lunch Check In");
    EXPECT_EQ(types.GetText(tjctSiteLunchCheckIn), "Site Lunch Check In");
    EXPECT_EQ(types.GetText(tjctSiteLunchCheckOut), "Site Lunch Check Out");
    EXPECT_EQ(types.Items(tjctScratchPadTag), "Scratch Pad Tag");
}

// The valid range is exactly 0 to 13. Codes on either side get the "-not found" text with their
// number.
TEST(TuJexCallType, CodesOutOfBounds) {
    const TuJexCallType types;
    EXPECT_TRUE(types.OutOfBounds(-1));
    EXPECT_FALSE(types.OutOfBounds(0));
    EXPECT_FALSE(types.OutOfBounds(13));
    EXPECT_TRUE(types.OutOfBounds(14));
    EXPECT_EQ(types.GetText(-1), "-1-not found");
    EXPECT_EQ(types.GetText(14), "14-not found");
}

// There are 33 process results, codes 0 to 32. tjcrOnTimeOn and code 19 both read "On Time", so
// two codes share one text.
TEST(TuJexProcessResult, Texts) {
    const TuJexProcessResult results;
    EXPECT_EQ(results.ChildModuleClassName(), "TuJexProcessResult");
    EXPECT_EQ(results.Count(), 33);
    EXPECT_EQ(results.GetText(tjcrUnknown), "Unknown");
    EXPECT_EQ(results.GetText(tjcrUnProcessed), "UnProcessed");
    EXPECT_EQ(results.GetText(tjcrOnTime), "On Time");
    EXPECT_EQ(results.GetText(tjcrUnableLocateTznId), "Unable to locate Time Zone ID");
    EXPECT_EQ(results.GetText(tjcrOnTimeOn), "On Time");
    EXPECT_EQ(results.GetText(19), "On Time");
    EXPECT_EQ(results.GetText(tjcrNotUpdSchFromNonAuthNum),
              "Do Not Update Schedule if call in from Non Authorized Number");
    EXPECT_EQ(results.GetText(32), "A Shift Record Match not found");
    EXPECT_EQ(results.GetText(33), "33-not found");
    EXPECT_EQ(results.GetText(-1), "-1-not found");
}

// The match levels are plain numbers with no text table; only their values are checked.
TEST(TuJexProcessResult, TheMatchLevelsAreCodedOnly) {
    EXPECT_EQ(tjtmUnknown, 0);
    EXPECT_EQ(tjtmNotMatched, 1);
    EXPECT_EQ(tjtmAnyDay, 7);
}

// The "-not found" part goes through the translation table, while the number stays as is. The
// tables are restored before the check so that a failure cannot leave them changed.
TEST(TuIntegerBaseType, TheNotFoundTextIsTranslated) {
    const QStringList savedSource = sResStrList;
    const QStringList savedTranslation = tResStrList;
    sResStrList = QStringList{QStringLiteral("-not found")};
    tResStrList = QStringList{QStringLiteral("-nicht gefunden")};
    const QString text = TuJexCallType().GetText(99);
    sResStrList = savedSource;
    tResStrList = savedTranslation;
    EXPECT_EQ(text, "99-nicht gefunden");
}
