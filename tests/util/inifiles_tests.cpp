// Tests of the INI routines.
#include "util/inifiles.h"

#include "temp_folder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Reads the UTF-8 texts of the cases, some of which hold non-ASCII characters such as "Zürich".
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// A hand-written file as people edit them: a byte-order mark, odd spacing, quotes,
// comments, duplicate sections and keys, CR LF and LF lines, no line end at the very end.
const QByteArray HandWritten = "\xEF\xBB\xBF; settings of the handler\r\n"
                               "Orphan=before any section\r\n"
                               "[Setup]\r\n"
                               "  Name =  Alpha  \r\n"
                               "Quoted = \"  spaced  \"\r\n"
                               "Single='x'\r\n"
                               "Mismatch=\"y'\r\n"
                               "Inner=a \"b\" c\r\n"
                               "name = second\r\n"
                               ";Hidden=1\r\n"
                               "  ; Indented=1\r\n"
                               "Empty=\r\n"
                               "Eq=a=b\r\n"
                               "Comment=value ; not a comment\r\n"
                               "Unicode=Zürich\r\n"
                               "\r\n"
                               "[ data ]  \r\n"
                               "Count=5\r\n"
                               "[SETUP]\r\n"
                               "Late=1\r\n"
                               "Name=third\r\n"
                               "[MIRN=http://[::1]:8080]\r\n"
                               "LastLandLineCallId=77\r\n"
                               "[Lf]\n"
                               "Key=lf value\n"
                               "Tab=\tx\t";

// Section and key names match without regard to letter case or surrounding blanks. A value is
// trimmed, and one pair of matching quotes is removed while unmatched ones stay. Only a line
// starting with ';' after blanks is a comment. Any '=' after the first belongs to the value. A key
// before any section belongs to no section, and only the first of two equal sections is read.
TEST(UtilIni, ReadsAHandWrittenFile) {
    const struct {
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"Setup", "Name", "Alpha"},
        {" setup\t", "\tNAME ", "Alpha"}, // the first key wins over "name = second"
        {"Setup", "Quoted", "  spaced  "},
        {"Setup", "Single", "x"},
        {"Setup", "Mismatch", "\"y'"},
        {"Setup", "Inner", "a \"b\" c"},
        {"Setup", "Hidden", ""},
        {"Setup", ";Hidden", ""},
        {"Setup", "Indented", ""},
        {"Setup", "Empty", ""},
        {"Setup", "Eq", "a=b"},
        {"Setup", "Comment", "value ; not a comment"},
        {"Setup", "Unicode", "Zürich"},
        {"DATA", "count", "5"},
        {"Setup", "Late", ""}, // only the first [Setup] is seen
        {"MIRN=http://[::1]:8080", "LastLandLineCallId", "77"},
        {"Lf", "Key", "lf value"},
        {"Lf", "Tab", "x"},
        {"Setup", "Orphan", ""},
        {"Missing", "Name", ""},
        {"Setup", "Missing", ""},
    };
    const TempFolder temp;
    // Written as raw bytes, so the byte-order mark and the mix of CR LF and LF reach the parser
    // unchanged.
    const QString file = temp.Write(QStringLiteral("TAVL.INI"), HandWritten);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + " / " + c.Key);
        EXPECT_EQ(GetIniStr(file, Q(c.Section), Q(c.Key)), Q(c.Value));
    }
}

// A missing file, a folder, a missing folder and an empty name all read as empty text, 0 and
// false, without throwing.
TEST(UtilIni, MissingFilesAndFoldersReadAsEmpty) {
    const TempFolder temp;
    for (const QString& file : {temp.FilePath(QStringLiteral("none.ini")), temp.Path(),
                                temp.FilePath(QStringLiteral("no/such.ini")), QString()}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(GetIniStr(file, QStringLiteral("Setup"), QStringLiteral("Name")), QString());
        EXPECT_EQ(GetIniInt(file, QStringLiteral("Setup"), QStringLiteral("Name")), 0);
        EXPECT_FALSE(GetIniBoolean(file, QStringLiteral("Setup"), QStringLiteral("Name")));
    }
}

// A name differing only in letter case finds the existing file, and the write goes into it rather
// than creating a second file.
TEST(UtilIni, FileNamesResolveWithoutRegardToLetterCase) {
    const TempFolder temp;
    temp.Write(QStringLiteral("TAVL.INI"), "[Setup]\r\nName=upper\r\n");
    EXPECT_EQ(GetIniStr(temp.FilePath(QStringLiteral("tavl.ini")), QStringLiteral("Setup"),
                        QStringLiteral("Name")),
              QStringLiteral("upper"));

    SetIniStr(temp.FilePath(QStringLiteral("Tavl.ini")), QStringLiteral("Setup"),
              QStringLiteral("Name"), QStringLiteral("changed"));
    EXPECT_EQ(temp.Read(QStringLiteral("TAVL.INI")), QByteArray("[Setup]\r\nName=changed\r\n"));
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Files), QStringList{QStringLiteral("TAVL.INI")});
}

// A 3000-character value reads back as exactly 2047 characters.
TEST(UtilIni, LongValuesAreCutTo2047Characters) {
    const TempFolder temp;
    const QByteArray longValue(3000, 'v');
    const QString file = temp.Write(QStringLiteral("a.ini"), "[S]\r\nK=" + longValue + "\r\n");
    EXPECT_EQ(GetIniStr(file, QStringLiteral("S"), QStringLiteral("K")),
              QString(2047, QLatin1Char('v')));
}

// Accepts an optional sign, then decimal digits or hexadecimal after "$" or "0x". Hexadecimal
// takes 32 bits as unsigned, so $FFFFFFFF is -1 and $80000000 is the minimum, and a sign also
// applies to it. Decimal beyond the qint32 range, blanks, fractions, non-ASCII digits and trailing
// text all give nullopt.
TEST(UtilIni, ParseIntReadsDecimalAndHexadecimal) {
    constexpr qint32 Min = std::numeric_limits<qint32>::min();
    constexpr qint32 Max = std::numeric_limits<qint32>::max();
    const struct {
        const char* Text;
        std::optional<qint32> Value;
    } cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"007", 7},
        {"0", 0},
        {"2147483647", Max},
        {"-2147483648", Min},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"$FFFFFFFF", -1},
        {"$80000000", Min},
        {"$000000010", 16}, // leading zeros do not count against the 32 bits
        {"-$10", -16},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {" 12", std::nullopt},
        {"1.5", std::nullopt},
        {"--1", std::nullopt},
        {"\xD9\xA3", std::nullopt}, // an Arabic-Indic digit
        {"x1F", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(inifile::ParseInt(Q(c.Text)), c.Value);
    }
}

// The stored value is trimmed and unquoted before parsing, and unparsable text gives 0. The
// boolean is true only for values that parse to 1, such as "01", "$1" or a quoted "1"; "2" and
// "-1" are false.
TEST(UtilIni, GetIniIntAndGetIniBooleanReadTheStoredText) {
    const struct {
        const char* Stored;
        int Int;
        bool Boolean;
    } cases[] = {
        {"1", 1, true},      {"\"1\"", 1, true},  {"01", 1, true},    {"$1", 1, true},
        {"2", 2, false},     {"-1", -1, false},   {"true", 0, false}, {"", 0, false},
        {" 12 ", 12, false}, {"0x10", 16, false}, {"1x", 0, false},
    };
    const TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        // Each case overwrites the same file, with LF line ends.
        const QString file =
            temp.Write(QStringLiteral("n.ini"), QByteArray("[S]\nK=") + c.Stored + "\n");
        EXPECT_EQ(GetIniInt(file, QStringLiteral("S"), QStringLiteral("K")), c.Int);
        EXPECT_EQ(GetIniBoolean(file, QStringLiteral("S"), QStringLiteral("k")), c.Boolean);
    }
}

// One write scenario, shared by the in-memory WriteValue test and the SetIniStr file test so the
// two must agree byte for byte.
struct TWriteCase {
    const char* Name;
    QByteArray Before;
    const char* Section;
    const char* Key;
    const char* Value;
    QByteArray After;
};

// A new section goes at the end after one blank line, which is not doubled. A new key follows the
// section's last non-blank line. A replaced key takes the caller's trimmed spelling. New lines
// copy the file's usual line end, with CR LF for a file that has none. All other bytes, including
// a byte-order mark, stay unchanged.
const TWriteCase WriteCases[] = {
    {"an empty file gets the section", "", "Setup", "Key", "v", "[Setup]\r\nKey=v\r\n"},
    {"a new section goes to the end after a blank line", "[A]\nx=1\n", "B", "y", "2",
     "[A]\nx=1\n\n[B]\ny=2\n"},
    {"no second blank line before a new section", "[A]\r\nx=1\r\n\r\n", "B", "y", "2",
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
    {"a new key follows the section's last non-blank line",
     "[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\nz=3\r\n", "a", "y", "2",
     "[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"},
    {"a key of an empty section follows its header", "[A]\r\n[B]\r\n", "A", "k", "v",
     "[A]\r\nk=v\r\n[B]\r\n"},
    {"the first matching key is replaced as the caller spells it",
     "[A]\r\n  X = 1 ; old\r\nx=dup\r\n", "a", " x ", "5", "[A]\r\nx=5\r\nx=dup\r\n"},
    {"only the first of two equal sections is written", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k",
     "9", "[A]\r\nk=9\r\n[a]\r\nk=2\r\n"},
    {"a last line without line end gets one", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
    {"a new section after a last line without line end", "[A]\nx=1", "B", "y", "2",
     "[A]\nx=1\n\n[B]\ny=2\n"},
    {"new lines follow the file's usual line end", "[A]\nx=1\r\ny=2\nz=3\n", "A", "w", "4",
     "[A]\nx=1\r\ny=2\nz=3\nw=4\n"},
    {"other bytes stay as they are", "\xEF\xBB\xBF[A]\r\nraw=\xFF\xFE\r\n", "A", "k", "v",
     "\xEF\xBB\xBF[A]\r\nraw=\xFF\xFE\r\nk=v\r\n"},
    {"a byte-order mark alone", "\xEF\xBB\xBF", "S", "k", "v", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
    {"values are written as given", "", " S ", "k", "  \"q\" ", "[S]\r\nk=  \"q\" \r\n"},
    {"keys before any section are not the section's", "k=0\r\n", "S", "k", "1",
     "k=0\r\n\r\n[S]\r\nk=1\r\n"},
    {"text is UTF-8", "", "Ort", "Stadt", "Zürich", "[Ort]\r\nStadt=Z\xC3\xBCrich\r\n"},
};

// Works on bytes in memory only; no file is involved.
TEST(UtilIni, WriteValueChangesOnlyWhatItMust) {
    for (const TWriteCase& c : WriteCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(inifile::WriteValue(c.Before, Q(c.Section), Q(c.Key), Q(c.Value)), c.After);
    }
}

// An empty Before means no file exists beforehand, so SetIniStr must create it.
TEST(UtilIni, SetIniStrWritesTheFile) {
    for (const TWriteCase& c : WriteCases) {
        SCOPED_TRACE(c.Name);
        const TempFolder temp;
        const QString file = temp.FilePath(QStringLiteral("set.ini"));
        if (!c.Before.isEmpty())
            temp.Write(QStringLiteral("set.ini"), c.Before);
        SetIniStr(file, Q(c.Section), Q(c.Key), Q(c.Value));
        EXPECT_EQ(temp.Read(QStringLiteral("set.ini")), c.After);
    }
}

// Another program's settings file is written where it is and never made where it is not.
TEST(UtilIni, UpdateIniStrWritesOnlyIntoAFileThatIsThere) {
    const TempFolder temp;
    temp.Write(QStringLiteral("QIVSYS.INI"), "[MIRN]\r\nLast=1\r\n");
    EXPECT_TRUE(UpdateIniStr(temp.FilePath(QStringLiteral("qivsys.ini")), QStringLiteral("MIRN"),
                             QStringLiteral("Last"), QStringLiteral("2"),
                             platform::TReplaceDurability::WholeOnly));
    EXPECT_EQ(temp.Read(QStringLiteral("QIVSYS.INI")), "[MIRN]\r\nLast=2\r\n");
    QDir(temp.Path()).mkdir(QStringLiteral("folder.ini"));
    for (const char* name : {"none.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        const QString file = temp.FilePath(QString::fromLatin1(name));
        EXPECT_FALSE(UpdateIniStr(file, QStringLiteral("MIRN"), QStringLiteral("Last"),
                                  QStringLiteral("2"), platform::TReplaceDurability::WholeOnly));
        EXPECT_EQ(QFileInfo(file).isFile(), false);
    }
}

// Section names may hold '=', brackets and colons. A later write spelled in another case replaces
// the key instead of adding one. $FF reads back as 255, and a value holding ';', '=' and brackets
// reads back whole.
TEST(UtilIni, WrittenValuesReadBack) {
    const TempFolder temp;
    const QString file = temp.FilePath(QStringLiteral("TAVLLastUsedData.ini"));
    const QString section = QStringLiteral("MIRN=https://[2001:db8::1]/mirn");
    SetIniStr(file, section, QStringLiteral("LastLandLineCallId"), QStringLiteral("1234"));
    SetIniStr(file, section, QStringLiteral("LastGpsPatrolId"), QStringLiteral("$FF"));
    SetIniStr(file, QStringLiteral("MIRNWebHandler"), QStringLiteral("Note"),
              QString::fromUtf8("ü € ; = [x]"));
    SetIniStr(file, section, QStringLiteral("lastlandlinecallid"), QStringLiteral("1235"));

    EXPECT_EQ(GetIniInt(file, section, QStringLiteral("LastLandLineCallId")), 1235);
    EXPECT_EQ(GetIniInt(file, section, QStringLiteral("LastGpsPatrolId")), 255);
    EXPECT_EQ(GetIniStr(file, QStringLiteral("mirnwebhandler"), QStringLiteral("NOTE")),
              QString::fromUtf8("ü € ; = [x]"));
}

// Refused writes are those to a place that cannot hold the file, and those whose text would change
// the line structure through a line break, an '=' in the key or a key that starts like a section
// or a comment.
TEST(UtilIni, RefusedWritesThrowAndLeaveTheFileAlone) {
    const TempFolder temp;
    const QByteArray original = "[S]\r\nk=1\r\n";
    const QString existing = temp.Write(QStringLiteral("keep.ini"), original);
    const struct {
        const char* Name;
        QString File;
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"a missing folder", temp.FilePath(QStringLiteral("none/new.ini")), "S", "k", "v"},
        {"a folder in the file's place", temp.Path(), "S", "k", "v"},
        {"a line break in the value", existing, "S", "k", "a\r\nb=2"},
        {"a line break in the key", existing, "S", "k\nj", "v"},
        {"a line break in the section", existing, "S\n[T]", "k", "v"},
        {"'=' in the key", existing, "S", "a=b", "v"},
        {"a key that reads as a section", existing, "S", "[T]", "v"},
        {"a key that reads as a comment", existing, "S", ";k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            SetIniStr(c.File, Q(c.Section), Q(c.Key), Q(c.Value));
            ADD_FAILURE() << "the write was not refused";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.FileName(), c.File);
            EXPECT_TRUE(QString::fromStdString(e.what()).contains(c.File)) << e.what();
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(
                QStringLiteral("SetIniStr Error:\r\nCannot write the INI file")))
                << e.what();
        }
        // Every refused write leaves the existing file's bytes as they were.
        EXPECT_EQ(temp.Read(QStringLiteral("keep.ini")), original);
    }
    // The missing folder was not created.
    EXPECT_FALSE(QFileInfo::exists(temp.FilePath(QStringLiteral("none"))));
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.ini")})
        << "no temporary file is left behind";
}

} // namespace

// Names are listed in file order, and the backslash is kept. Removing a section drops its header
// and every line up to the next header, blank lines included, while the byte-order mark and the
// top comment stay. Erasing sections of a missing file does not throw.
TEST(UtilIni, SectionsAreListedAndErasedWithTheirLinesOnly) {
    const QByteArray content =
        "\xEF\xBB\xBF; top\r\n[A]\r\nx=1\r\n\r\n[A\\B]\r\ny=2\r\n[C]\r\nz=3\r\n";
    EXPECT_EQ(inifile::SectionNames(content),
              QStringList({QStringLiteral("A"), QStringLiteral("A\\B"), QStringLiteral("C")}));
    const QByteArray kept = inifile::RemoveSections(
        content, [](const QString& name) { return name.startsWith(QLatin1Char('A')); });
    EXPECT_EQ(kept, QByteArray("\xEF\xBB\xBF; top\r\n[C]\r\nz=3\r\n"));

    TempFolder temp;
    const QString file = temp.Write(QStringLiteral("reg.ini"), content);
    EraseIniSections(file, [](const QString& name) { return name == QLatin1String("C"); });
    EXPECT_EQ(GetIniSectionNames(file), QStringList({QStringLiteral("A"), QStringLiteral("A\\B")}));
    // After C is erased, the other sections still read, with names matched without regard to
    // letter case.
    EXPECT_EQ(GetIniStr(file, QStringLiteral("a\\b"), QStringLiteral("y")), QStringLiteral("2"));
    EXPECT_NO_THROW(EraseIniSections(temp.FilePath(QStringLiteral("missing.ini")),
                                     [](const QString&) { return true; }));
}
