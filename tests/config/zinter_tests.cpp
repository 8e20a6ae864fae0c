// Tests of the interface-text table.
#include "config/zInter.h"

#include "listening_window.h"
#include "platform/bus.h"
#include "temp_folder.h"
#include "util/inifiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// Converts UTF-8 literals, so cases with non-ASCII letters compare as text and are not read as
// Latin-1.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// A program folder with a language INI file that names a resource-string file.
class ResourceStringsTest : public ::testing::Test {
protected:
    // The start-up fills these globals, so clearing them stops one test's table or Arabic flag
    // from reaching the next.
    ~ResourceStringsTest() override {
        sResStrList.clear();
        tResStrList.clear();
        ResourceStrFileName.clear();
        IsArabic = false;
    }

    // InitResourceStrings is given the folder with a trailing '/', as the unwritable-folder case
    // below also does.
    QString ExeDir() const { return FTemp.Path() + QLatin1Char('/'); }

    // Writes the resource-string file under the name and names it in Language.INI; then runs
    // the start-up.
    void StartWith(const QString& name, const QByteArray& bytes) {
        // The resource file is named by its full path, written with CRLF line ends under [Setup]
        // RecStrFileName.
        const QString path = FTemp.Write(name, bytes);
        FTemp.Write(QStringLiteral("Language.INI"),
                    "[Setup]\r\nRecStrFileName=" + path.toUtf8() + "\r\n");
        InitResourceStrings(ExeDir());
    }

    TempFolder FTemp;
};

// Each line holds a source text and its translation, split by "~|~". Lookup trims spaces only and
// ignores letter case, so "  EXIT  " finds "Exit". For "Exit" and "exit" the first entry wins, and
// "A~|~B~|~C" translates to B. An empty translation, a line with no delimiter and unknown text all
// return the text as given, while text of only spaces or "\r" returns empty.
TEST_F(ResourceStringsTest, LooksUpTrimmedTextsAndTheFirstEntryWins) {
    StartWith(QStringLiteral("strings.txt"), "Exit~|~Salir\r\n"
                                             "Empty~|~\r\n"
                                             "A~|~B~|~C\r\n"
                                             "  Spaced  ~|~ kept as written \r\n"
                                             "exit~|~Second\r\n"
                                             "NoDelimiter\r\n"
                                             "\xC3\x84rger~|~Anger\r\n");
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"Exit", "Salir"},
        {"  EXIT  ", "Salir"},
        {"Exit ", "Salir"},
        {"\tExit", "\tExit"}, // only spaces are trimmed from the key
        {"Empty", "Empty"},   // an empty translation translates nothing
        {"A", "B"},
        {"spaced", " kept as written "},
        {"NoDelimiter", "NoDelimiter"},
        {"\xC3\xA4RGER", "Anger"}, // letter case ignored beyond ASCII too
        {"  Unknown ", "  Unknown "},
        {"   ", ""},
        {"\r", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_zS(Q(c.Text)), Q(c.Expected)) << c.Text;
    // All seven lines are stored, including the duplicate and the line with no delimiter, so the
    // first-entry rule comes from the lookup, not from loading.
    EXPECT_EQ(sResStrList.size(), 7);
    EXPECT_EQ(tResStrList.size(), 7);
    EXPECT_FALSE(IsArabic);
}

// The same two entries, written in four encodings with each of three line ends, must give
// identical lists. The final line end must not add an empty entry.
TEST_F(ResourceStringsTest, ReadsEveryEncodingAndLineEnd) {
    const QString text = Q("\xC3\x84rger~|~\xC3\x84ngste{EOL}Exit~|~Salir{EOL}");
    const struct {
        const char* Name;
        QStringConverter::Encoding Encoding;
        bool Bom;
    } encodings[] = {
        {"UTF-8 without mark", QStringConverter::Utf8, false},
        {"UTF-8", QStringConverter::Utf8, true},
        {"UTF-16LE", QStringConverter::Utf16LE, true},
        {"UTF-16BE", QStringConverter::Utf16BE, true},
    };
    for (const auto& e : encodings) {
        for (const char* eol : {"\r\n", "\r", "\n"}) {
            // A new encoder is made each round because a QStringEncoder writes its byte order mark
            // only on its first call.
            QStringEncoder encoder(e.Encoding, e.Bom ? QStringConverter::Flag::WriteBom
                                                     : QStringConverter::Flag::Default);
            // QString::replace changes the string in place, so a copy keeps the template for the
            // next round.
            QString lines = text;
            StartWith(QStringLiteral("strings.txt"),
                      encoder(lines.replace(QStringLiteral("{EOL}"), Q(eol))));
            EXPECT_EQ(sResStrList, QStringList({Q("\xC3\x84rger"), QStringLiteral("Exit")}))
                << e.Name << " " << QByteArray(eol).toHex().toStdString();
            EXPECT_EQ(tResStrList, QStringList({Q("\xC3\x84ngste"), QStringLiteral("Salir")}))
                << e.Name << " " << QByteArray(eol).toHex().toStdString();
        }
    }
}

// For a file under the myPartNer folder, the 12-character translation is expected to gain three
// spaces, giving 15. The 3-character "Ir!" is unchanged, and untranslated text is not padded.
TEST_F(ResourceStringsTest, PartnerFilesPadTranslationsOnly) {
    StartWith(QStringLiteral("myPartNer/strings.txt"), "Close~|~123456789012\n"
                                                       "Go~|~Ir!\n");
    EXPECT_EQ(_zS(QStringLiteral("Close")), QStringLiteral("123456789012   "));
    EXPECT_EQ(_zS(QStringLiteral("Go")), QStringLiteral("Ir!"));
    EXPECT_EQ(_zS(QStringLiteral("Stay")), QStringLiteral("Stay"));
}

TEST_F(ResourceStringsTest, AnArabicFileNameChoosesTheArabicCharacterSet) {
    // "arabic.txt" sets IsArabic. A second start with "NotArabic.txt" clears it again, so the flag
    // is recomputed on every start.
    StartWith(QStringLiteral("arabic.txt"), "Exit~|~Salir\n");
    EXPECT_TRUE(IsArabic);
    StartWith(QStringLiteral("NotArabic.txt"), "Exit~|~Salir\n");
    EXPECT_FALSE(IsArabic);
}

// With no Language.INI, the start-up leaves the table empty and creates the file with an empty
// RecStrFileName. The file is written with CRLF line ends.
TEST_F(ResourceStringsTest, MissingFilesLeaveTheTableEmptyAndStartUpWritesTheKeyBack) {
    // No language INI file: the start-up creates it with an empty value.
    InitResourceStrings(ExeDir());
    EXPECT_TRUE(sResStrList.isEmpty());
    EXPECT_EQ(_zS(QStringLiteral("Exit")), QStringLiteral("Exit"));
    EXPECT_TRUE(QFile::exists(FTemp.FilePath(QStringLiteral("Language.INI"))));
    EXPECT_EQ(FTemp.Read(QStringLiteral("Language.INI")),
              QByteArray("[Setup]\r\nRecStrFileName=\r\n"));

    // A named file that is not there.
    const QString missing = FTemp.FilePath(QStringLiteral("missing.txt"));
    // The key then names a file that does not exist: the table stays empty, but
    // ResourceStrFileName still holds that path.
    SetIniStr(LanguageIniFileName, QStringLiteral("Setup"), QStringLiteral("RecStrFileName"),
              missing);
    InitResourceStrings(ExeDir());
    EXPECT_TRUE(sResStrList.isEmpty());
    EXPECT_TRUE(tResStrList.isEmpty());
    EXPECT_EQ(ResourceStrFileName, missing);

    // A program folder that cannot be written does not stop the start-up.
    const QString gone = FTemp.FilePath(QStringLiteral("gone/"));
    // A program folder that does not exist must neither throw nor fill the table.
    EXPECT_NO_THROW(InitResourceStrings(gone));
    EXPECT_TRUE(sResStrList.isEmpty());
}

// LANGUAGE.ini with "[SETUP]" and a lower-case key is still found, and no second Language.INI is
// created beside it.
TEST_F(ResourceStringsTest, TheLanguageFileIsFoundInAnyLetterCase) {
    const QString path = FTemp.Write(QStringLiteral("strings.txt"), "Exit~|~Salir\n");
    FTemp.Write(QStringLiteral("LANGUAGE.ini"), "[SETUP]\nrecstrfilename=" + path.toUtf8() + "\n");
    InitResourceStrings(ExeDir());
    EXPECT_EQ(_zS(QStringLiteral("Exit")), QStringLiteral("Salir"));
    EXPECT_FALSE(QFile::exists(FTemp.FilePath(QStringLiteral("Language.INI"))));
}

TEST_F(ResourceStringsTest, SetRecStrFileStoresReloadsAndAnnounces) {
    // InitResourceStrings runs first because it makes msgChangeLanguage non-zero. The listener is
    // opened before SetRecStrFile so it can receive the announcement.
    InitResourceStrings(ExeDir());
    ASSERT_NE(msgChangeLanguage, 0);
    ListeningWindow listener;
    QString error;
    ASSERT_TRUE(listener.Open(error)) << error.toStdString();

    const QString path = FTemp.Write(QStringLiteral("strings.txt"), "Exit~|~Salir\n");
    // SetRecStrFile stores the path under [Setup] RecStrFileName, reloads the table at once, and
    // sends exactly one msgChangeLanguage with both parameters 0.
    SetRecStrFile(path);
    EXPECT_EQ(
        GetIniStr(LanguageIniFileName, QStringLiteral("Setup"), QStringLiteral("RecStrFileName")),
        path);
    EXPECT_EQ(GetResStr(QStringLiteral("Exit")), QStringLiteral("Salir"));

    ASSERT_TRUE(listener.WaitForMessage());
    const QList<platform::TMsg>& received = listener.Received;
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].Msg, msgChangeLanguage);
    EXPECT_EQ(received[0].WParam, 0);
    EXPECT_EQ(received[0].LParam, 0);
}

} // namespace
