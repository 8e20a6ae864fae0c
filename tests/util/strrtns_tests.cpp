// Tests of the text routines.
#include "util/strrtns.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Converts the tables' UTF-8 literals, including the non-ASCII ones, to QString.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// One row: the text, the delimiter, a 1-based field number, the field expected there and the
// expected field count.
struct TFieldCase {
    const char* S;
    const char* Delimiter;
    quint16 FieldNo;
    const char* Field;
    quint16 Count;
};

// The count is the number of non-overlapping delimiter occurrences plus one, so an empty text
// still has one empty field.
const TFieldCase FieldCases[] = {
    {"", ";", 1, "", 1},
    {"a;b;", ";", 3, "", 3}, // a trailing delimiter adds an empty last field
    {"a;b;", ";", 2, "b", 3},
    {"abc", "", 1, "abc", 1}, // an empty delimiter is never found
    {"x~|~y", "~|~", 2, "y", 2},
    {"x~|~y~|~z", "~|~", 2, "y", 3},
    {"a;;c", ";", 2, "", 3},
    {"a;;c", ";", 3, "c", 3},
    {";b", ";", 1, "", 2},
    {"a;b", ";", 3, "", 2},    // beyond the last field
    {"abc", ";", 0, "abc", 1}, // field 0 behaves as field 1
    {"a;b", ";", 0, "a", 2},
    {"aaa", "aa", 2, "a", 2},  // occurrences do not overlap
    {"aXbxc", "x", 2, "c", 2}, // letter case counts
};

// Both functions are checked on every row, so they must agree on where the fields split.
TEST(UtilText, ParseCountAndParseStringSplitFields) {
    for (const TFieldCase& c : FieldCases) {
        SCOPED_TRACE(std::string(c.S) + " / " + c.Delimiter + " / " + std::to_string(c.FieldNo));
        EXPECT_EQ(ParseCount(Q(c.S), Q(c.Delimiter)), c.Count);
        EXPECT_EQ(ParseString(Q(c.S), Q(c.Delimiter), c.FieldNo), Q(c.Field));
    }
}

// 70000 fields exceed what quint16 holds. The count must stop at 65535, where a wrapping count
// would give 70000 − 65536 = 4464.
TEST(UtilText, ParseCountStopsAtTheLargestFieldNumber) {
    QStringList numbers;
    for (int i = 0; i < 70000; ++i)
        numbers.append(QString::number(i));
    const QString s = numbers.join(QLatin1Char(';'));
    // A count that wrapped past 65535 would hide the fields that 16-bit numbers can reach.
    EXPECT_EQ(ParseCount(s, QStringLiteral(";")), 65535);
    // Fields are numbered from 1, so field 65535 holds the text "65534".
    EXPECT_EQ(ParseString(s, QStringLiteral(";"), 65535), QStringLiteral("65534"));
    EXPECT_EQ(ParseString(s, QStringLiteral(";"), 40000), QStringLiteral("39999"));
}

// Zero and negative counts give an empty string rather than an error.
TEST(UtilText, SpacesAndGenStrRepeatOnlyPositiveCounts) {
    const struct {
        int Count;
        QString Spaces;
        QString Stars;
    } cases[] = {{-3, "", ""}, {0, "", ""}, {1, " ", "*"}, {3, "   ", "***"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        EXPECT_EQ(Spaces(c.Count), c.Spaces);
        EXPECT_EQ(GenStr(c.Count, QLatin1Char('*')), c.Stars);
    }
}

// Every control character is trimmed from both ends, and only the letters a to z are upper-cased.
TEST(UtilText, UTrimTrimsControlsAndUpperCasesAsciiOnly) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {" abc ", "ABC"},
        {"\t\r\n x1y \x01", "X1Y"},
        {"é ß", "é ß"},         // non-ASCII letters stay
        {"\u00A0a", "\u00A0A"}, // a no-break space is not a control character
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(UTrim(Q(c.In)), Q(c.Out));
    }
}

// Both argument orders are checked, since the comparison must give the same answer either way.
TEST(UtilText, UTrimEqComparesTrimmedUpperCasedTexts) {
    const struct {
        const char* A;
        const char* B;
        bool Equal;
    } cases[] = {
        {" abc ", "ABC", true}, {"é", "É", false},         {"", "", true},
        {"  ", "", true},       {"\t\r\n \x1f", "", true}, {" a ", "", false},
        {"abc", "abd", false},  {"a b", "ab", false},      {"MiRn", "mirn\t", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " | " + c.B);
        EXPECT_EQ(UTrimEq(Q(c.A), Q(c.B)), c.Equal);
        EXPECT_EQ(UTrimEq(Q(c.B), Q(c.A)), c.Equal);
    }
}

// Each non-digit becomes '1', so the length is kept: "12a4" gives "1214".
TEST(UtilText, ForceToNumStrReplacesNonDigitsWithOne) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"12a4", "1214"},
                 {" 7", "17"},
                 {"", ""},
                 {"2026.01.15", "2026101115"},
                 {"\xD9\xA3", "1"}}; // an Arabic-Indic digit is not '0'..'9'
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(ForceToNumStr(Q(c.In)), Q(c.Out));
    }
}

// Both functions cut a longer text to its first Width characters. They differ only in the side
// they pad: LeftFit pads on the right, RightFit on the left.
TEST(UtilText, LeftFitAndRightFitPadOrKeepTheFirstCharacters) {
    const struct {
        const char* S;
        quint16 Width;
        const char* Left;
        const char* Right;
    } cases[] = {
        {"abc", 5, "abc  ", "  abc"}, {"abcdef", 3, "abc", "abc"}, {"abc", 0, "", ""},
        {"abc", 3, "abc", "abc"},     {"", 2, "  ", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.S) + " / " + std::to_string(c.Width));
        EXPECT_EQ(LeftFit(Q(c.S), c.Width), Q(c.Left));
        EXPECT_EQ(RightFit(Q(c.S), c.Width), Q(c.Right));
    }
}

// The match is case-sensitive. An empty prefix matches every text, including an empty one.
TEST(UtilText, StrBeginByMatchesExactPrefixes) {
    const struct {
        const char* S;
        const char* Prefix;
        bool Begins;
    } cases[] = {{"ABC", "", true},    {"", "", true},       {"AB", "ABC", false},
                 {"abc", "AB", false}, {"ABC", "AB", true},  {"", "A", false},
                 {"ABC", "ABC", true}, {"xABC", "AB", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.S) + " | " + c.Prefix);
        EXPECT_EQ(StrBeginBy(Q(c.S), Q(c.Prefix)), c.Begins);
    }
    // A null text with a null prefix counts as a match, like the empty cases.
    EXPECT_TRUE(StrBeginBy(QString(), QString()));
}

// Only ' ' is removed from the ends. A tab stops the trimming even when spaces lie beyond it.
TEST(UtilText, ASTrimRemovesOnlySpaces) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"\t a \t", "\t a \t"}, {"   ", ""}, {"  a b  ", "a b"}, {"", ""}, {" \ta\t ", "\ta\t"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(ASTrim(Q(c.In)), Q(c.Out));
    }
}

} // namespace
