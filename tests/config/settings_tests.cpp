// Tests of reading the global settings.
#include "config/JexGLB.h"
#include "config/JexPVAR.h"
#include "config/registry.h"
#include "program_folder.h"
#include "scripted_ui.h"
#include "temp_folder.h"
#include "time/Ztimrtns.h"
#include "util/inifiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Reads the settings of a main INI file holding the given lines, with an existing log folder
// (so no message is shown) unless the lines name another.
class SettingsTest : public ::testing::Test {
protected:
    // ReadWith rewrites TAVL.INI on every call, so each case of a loop starts from its own lines
    // alone. The given lines follow the LogFilePath line, so keys written before any section
    // header, such as MirnWebIdlTime, belong to [Global].
    void ReadWith(const QByteArray& lines) {
        // The Logs folder is made before the INI is read so that ReadIniToGlb finds its log folder
        // and shows no message; the fallback test below removes it on purpose.
        QDir().mkpath(FTemp.FilePath(QStringLiteral("Logs")));
        FTemp.Write(QStringLiteral("TAVL.INI"),
                    "[Global]\nLogFilePath=" + FTemp.FilePath(QStringLiteral("Logs")).toUtf8() +
                        "\n" + lines);
        // ReadIniToGlb takes no arguments, so the file names reach it only through these globals.
        // GlbExePath keeps its trailing '/' because the other names are built by appending to it.
        GlbExePath = FTemp.Path() + QLatin1Char('/');
        MainIniName = GlbExePath + QStringLiteral("TAVL.INI");
        VersionIniName = GlbExePath + QStringLiteral("Version.INI");
        // Clearing the flag means a termination request left by an earlier read, as the password
        // cases raise, cannot be taken for one from this read.
        TerminateRequested = false;
        ReadIniToGlb();
    }

    TempFolder FTemp;
    // FUiScope is declared after FUi, so it is built with FUi already in place and goes away
    // before it; messages shown during ReadIniToGlb end up in FUi.Messages.
    ScriptedUserInterface FUi;
    platform::ScopedUserInterface FUiScope{FUi};
};

// Each row gives the INI lines and the four values expected after reading them. The empty first
// row shows the defaults: idle 2, log size 10, files kept 100, restart limit 3.
TEST_F(SettingsTest, NumbersBelowTheirMinimumTakeTheirDefault) {
    struct Case {
        const char* lines;
        int idle, logKb, filesKept, restartLimit;
    };
    // Zero and negative values take the default, and 5 KB is below the minimum while 10 is kept. A
    // value of 1 stays 1. "abc" falls back to 2. "$10" is expected to read as 16, its hexadecimal
    // value.
    const Case cases[] = {
        {"", 2, 10, 100, 3},
        {"MirnWebIdlTime=0\n[Setup]\nMaximumLogKiloBytes=5\nMaxLogFilesToKeep=0\n"
         "MnHnMemLogRestartLimit=0\n",
         2, 10, 100, 3},
        {"MirnWebIdlTime=-5\n[Setup]\nMaximumLogKiloBytes=-1\nMaxLogFilesToKeep=-3\n", 2, 10, 100,
         3},
        {"MirnWebIdlTime=1\n[Setup]\nMaximumLogKiloBytes=10\nMaxLogFilesToKeep=1\n"
         "MnHnMemLogRestartLimit=1\n",
         1, 10, 1, 1},
        {"MirnWebIdlTime=abc\n[Setup]\nMaximumLogKiloBytes=2048\nMaxLogFilesToKeep=$10\n"
         "MnHnMemLogRestartLimit=5\n",
         2, 2048, 16, 5},
    };
    // ReadWith reloads everything per row, so no value can linger from the row before.
    for (const Case& c : cases) {
        ReadWith(c.lines);
        EXPECT_EQ(GlbMirnWebHandlerIdlTime, c.idle) << c.lines;
        EXPECT_EQ(GlbMaximumLogKiloBytes, c.logKb) << c.lines;
        EXPECT_EQ(GlbMaxLogFilesToKeep, c.filesKept) << c.lines;
        EXPECT_EQ(GlbMnHnMemLogRestartLimit, c.restartLimit) << c.lines;
    }
}

// A switch is on only when its value is "1", with surrounding spaces allowed as in " 1 ". "true",
// "yes", "2" and an empty value all leave it off. The same value is written to three keys in two
// sections, and each is checked.
TEST_F(SettingsTest, SwitchesAreOnOnlyForOne) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true},  {"true", false}, {"yes", false},
                 {"2", false}, {"", false},     {" 1 ", true}};
    for (const auto& c : cases) {
        ReadWith(QByteArray("[Setup]\nMnHnMemLogging=") + c.value + "\nAutoChangeLogWhenOverLoad=" +
                 c.value + "\n[Qiv Integration]\nNotIntegrated=" + c.value + "\n");
        EXPECT_EQ(GlbMnHnMemLogging, c.on) << c.value;
        EXPECT_EQ(GlbAutoChangeLogWhenOverLoad, c.on) << c.value;
        EXPECT_EQ(GlbNotIntegratedWithQIVMode, c.on) << c.value;
    }
}

// Empty, unreadable or out-of-range times give 0. 12-hour times accept AM or PM in either letter
// case, with or without a space; "12 PM" is noon and "12:05 am" is 00:05. "13 PM" and "0 AM" are
// rejected. A bare hour needs a suffix, so "4" gives 0. Fractions need seconds before them: ".25"
// gives 250 ms, while "4:05.5" and a trailing dot are rejected.
TEST_F(SettingsTest, RestartTimeAndLastDate) {
    const struct {
        const char* time;
        TDateTime expected;
    } times[] = {
        {"", 0},
        {"not a time", 0},
        {"25:00", 0},
        {"03:30", EncodeTime(3, 30, 0, 0)},
        {"3:30:15", EncodeTime(3, 30, 15, 0)},
        {"3:30 PM", EncodeTime(15, 30, 0, 0)},
        {"12:05 am", EncodeTime(0, 5, 0, 0)},
        {"4 AM", EncodeTime(4, 0, 0, 0)},
        {"1 PM", EncodeTime(13, 0, 0, 0)},
        {"1 pm", EncodeTime(13, 0, 0, 0)},
        {"12 PM", EncodeTime(12, 0, 0, 0)},
        {"4AM", EncodeTime(4, 0, 0, 0)},
        {"16:30", EncodeTime(16, 30, 0, 0)},
        {"4:05:06 PM", EncodeTime(16, 5, 6, 0)},
        {"13:30:15.500", EncodeTime(13, 30, 15, 500)},
        {"4:05:06.25 am", EncodeTime(4, 5, 6, 250)},
        {"x", 0},
        {"4", 0},
        {"13 PM", 0},
        {"0 AM", 0},
        {"4:60", 0},
        {"4:05.5", 0},
        {"4:05:06.", 0},
    };
    for (const auto& c : times) {
        ReadWith(QByteArray("[Setup]\nMirnWebHandlerReStartTime=") + c.time + "\n");
        EXPECT_DOUBLE_EQ(GlbMirnWebHandlerReStartTime, c.expected) << c.time;
    }
    // The last date is read in year.month.day form with dots. An empty value gives NoDateValue
    // rather than 0.
    ReadWith("[Setup]\nMirnWebHandlerReStartLastDate=2016.03.05\n");
    EXPECT_DOUBLE_EQ(GlbMirnWebHandlerReStartLastDate, EncodeDate(2016, 3, 5));
    ReadWith("[Setup]\nMirnWebHandlerReStartLastDate=\n");
    EXPECT_DOUBLE_EQ(GlbMirnWebHandlerReStartLastDate, NoDateValue);
}

// This test writes the INI itself, with an empty LogFilePath and no Logs folder. It expects one
// message quoting the empty path inside "()". The path then falls back to GlbExePath + "Logs/",
// and that folder is created.
TEST_F(SettingsTest, AMissingLogFolderFallsBackToTheProgramsLogsFolder) {
    QDir(FTemp.FilePath(QStringLiteral("Logs"))).removeRecursively();
    FTemp.Write(QStringLiteral("TAVL.INI"), "[Global]\nLogFilePath=\n");
    GlbExePath = FTemp.Path() + QLatin1Char('/');
    MainIniName = GlbExePath + QStringLiteral("TAVL.INI");
    ReadIniToGlb();
    EXPECT_EQ(FUi.Messages,
              QStringList({QStringLiteral("Log File directory () does not exist, will use the "
                                          "default log file directory.")}));
    EXPECT_EQ(GlbLogFilePath, GlbExePath + QStringLiteral("Logs/"));
    EXPECT_TRUE(QDir(GlbLogFilePath).exists());
}

TEST_F(SettingsTest, LastIdsComeFromTheSectionOfTheWebAddress) {
    const QByteArray dataDir = FTemp.FilePath(QStringLiteral("data")).toUtf8();
    // QIVSYS.INI keeps one section per web address, named "MIRN=" followed by the address. The
    // [URL] IP value chooses which section the ids come from.
    FTemp.Write(QStringLiteral("data/QIVSYS.INI"),
                "[MIRN=http://a.example]\nLastLandLineCallId=11\nLastGpsPatrolId=22\n"
                "UpdateTime=2024-01-02\n[MIRN=http://b.example]\nLastLandLineCallId=33\n");
    const QByteArray setup = "[Database Setup]\nFirstCompanyDBPath=" + dataDir + "\n[URL]\nIP=";
    ReadWith(setup + "http://a.example\n");
    EXPECT_EQ(GlbLandLineCallId, QStringLiteral("11"));
    EXPECT_EQ(GlbGpsPatrolId, QStringLiteral("22"));
    EXPECT_EQ(GlbLastUpdateTime, QStringLiteral("2024-01-02"));
    // Section b has no LastGpsPatrolId, so that id is empty. The value read from section a is not
    // carried over.
    ReadWith(setup + "http://b.example\n");
    EXPECT_EQ(GlbLandLineCallId, QStringLiteral("33"));
    EXPECT_TRUE(GlbGpsPatrolId.isEmpty());
    // An address with no section empties the ids, even right after a read that set them to 33.
    ReadWith(setup + "http://c.example\n");
    EXPECT_TRUE(GlbLandLineCallId.isEmpty());
    // With QIVSYS.INI gone the ids are empty, not left from the read before.
    QFile::remove(FTemp.FilePath(QStringLiteral("data/QIVSYS.INI")));
    ReadWith(setup + "http://a.example\n");
    EXPECT_TRUE(GlbLandLineCallId.isEmpty());
    EXPECT_TRUE(GlbGpsPatrolId.isEmpty());
}

// Encrypt and Decrypt must round-trip non-Latin text and a single character, and the stored form
// must never contain the plain text.
TEST_F(SettingsTest, PasswordIsStoredEncodedAndAnUnreadableOneStopsTheStart) {
    for (const QString& password :
         {QStringLiteral("s3cret pass"), QStringLiteral("ü€x"), QStringLiteral("x")}) {
        const QString stored = Encrypt(password);
        EXPECT_FALSE(stored.contains(password));
        QString decoded, error;
        EXPECT_TRUE(Decrypt(stored, decoded, error));
        EXPECT_EQ(decoded, password);
    }
    QString decoded, error;
    // Plain typed values, such as a number or a dotted address, must fail to decode and leave the
    // output empty.
    for (const char* typed : {"12345", "hello", "108.172.x"}) {
        EXPECT_FALSE(Decrypt(QString::fromLatin1(typed), decoded, error)) << typed;
        EXPECT_TRUE(decoded.isEmpty()) << typed;
    }

    // A pwd of only spaces counts as no password; it neither fails nor requests termination.
    ReadWith("[User]\npwd=   \n");
    EXPECT_TRUE(GlbPassword.isEmpty());
    EXPECT_FALSE(TerminateRequested);
    ReadWith("[User]\npwd=" + Encrypt(QStringLiteral("abc")).toUtf8() + "\n");
    EXPECT_EQ(GlbPassword, QStringLiteral("abc"));
    // An undecodable stored password requests termination and shows exactly one message. That
    // message names the key, the section, the INI path and the command that produces an encoded
    // value, and GlbPassword is left empty.
    for (const QByteArray& stored : {QByteArray("120.1x9."), QByteArray("hello")}) {
        // Messages and the flag are reset each round, so the count of one and the termination
        // belong to this read alone.
        FUi.Messages.clear();
        TerminateRequested = false;
        ReadWith("[User]\npwd=" + stored + "\n");
        EXPECT_TRUE(TerminateRequested) << stored.constData();
        ASSERT_EQ(FUi.Messages.size(), 1);
        for (const QString& part :
             {QStringLiteral("\"pwd\""), QStringLiteral("[User]"), MainIniName,
              QStringLiteral("tavl-mirn-handler --encode-password")})
            EXPECT_TRUE(FUi.Messages[0].contains(part)) << FUi.Messages[0].toStdString();
        EXPECT_TRUE(GlbPassword.isEmpty());
    }
}

// GetBrnID sets the Chained and BrnID globals from the arguments. The flags match in any letter
// case and after trimming, and "x/BRNID 7 " shows the flag is found after leading text with its id
// trimmed to "7". Without an exact /chained, as with "/CHAINEDX", BrnID stays empty, even after a
// case that set it.
TEST(CommandLine, BranchIdIsTakenOnlyInAChainedStart) {
    const struct {
        QStringList args;
        bool chained;
        const char* brnId;
    } cases[] = {
        {{"p", "/chained", "/brnid12"}, true, "12"},
        {{"p", " /CHAINED ", "x/BRNID 7 "}, true, "7"},
        {{"p", "/BRNID12"}, false, ""},
        {{"p", "/CHAINEDX", "/BRNID12"}, false, ""},
    };
    for (const auto& c : cases) {
        GetBrnID(c.args);
        EXPECT_EQ(Chained, c.chained) << c.args.join(' ').toStdString();
        EXPECT_EQ(BrnID, QString::fromLatin1(c.brnId)) << c.args.join(' ').toStdString();
    }
}

class StartUpTest : public ::testing::Test {
protected:
    // VYX_REGISTRY_FILE is set before any start-up, so each test's registry entries go to a file
    // inside its own program folder. The fixture clears TerminateRequested only here, so tests
    // that start twice must clear it themselves.
    StartUpTest() {
        qputenv("VYX_REGISTRY_FILE", FProgram.Path(QStringLiteral("registry.ini")).toUtf8());
        TerminateRequested = false;
    }
    // The only argument is "handler", so the start is never chained.
    void Start() { GlobalSettingsStartUp(FProgram.ExeDir(), {QStringLiteral("handler")}); }

    ProgramFolder FProgram;
    ScriptedUserInterface FUi;
    platform::ScopedUserInterface FUiScope{FUi};
};

TEST_F(StartUpTest, AnInstalledProgramFolderStartsCleanly) {
    // A key under the previous version's path is written first. After the start, RegPath names
    // V2016.003 and that older key no longer exists.
    RegWriteIntegers(QStringLiteral("Software\\VYX\\TAVL\\ControlPanel\\FormInfo\\V2016.002\\X"),
                     {{QStringLiteral("Top"), 1}});
    Start();
    EXPECT_FALSE(TerminateRequested) << FUi.Messages.join('\n').toStdString();
    EXPECT_TRUE(FUi.Messages.isEmpty());
    EXPECT_EQ(GlbLocalDataDir, FProgram.DataDir());
    EXPECT_EQ(LastUsedDataIniFullFileName,
              FProgram.DataDir() + QStringLiteral("TAVLLastUsedData.ini"));
    // These values come from the files ProgramFolder installs: the last land-line id 100 and
    // version 2016.3.
    EXPECT_EQ(GlbLandLineCallId, QStringLiteral("100"));
    EXPECT_EQ(VersionNo, QStringLiteral("2016.3"));
    EXPECT_EQ(JexCallHandlerFormCaption, QStringLiteral("TAVL - MIRN WEB Handler"));
    EXPECT_EQ(RegPath, QStringLiteral("Software\\VYX\\TAVL\\ControlPanel\\FormInfo\\V2016.003"));
    EXPECT_FALSE(
        RegKeyExists(QStringLiteral("Software\\VYX\\TAVL\\ControlPanel\\FormInfo\\V2016.002\\X")));
}

TEST_F(StartUpTest, AMissingTempFolderIsCreatedOnYesAndEndsTheStartOnNo) {
    QDir(FProgram.Path(QStringLiteral("Temp"))).removeRecursively();
    // The first answer is no: exactly one question is asked, termination is requested and no
    // folder is made. The expected question text includes the "\r" between path and prompt.
    FUi.Answers = {false};
    Start();
    EXPECT_TRUE(TerminateRequested);
    ASSERT_EQ(FUi.Questions.size(), 1);
    EXPECT_EQ(FUi.Questions[0], QStringLiteral("Cannot Find Temporary Files Directory :") +
                                    FProgram.ExeDir() + QStringLiteral("Temp/\r.. Create ?"));
    EXPECT_FALSE(QDir(FProgram.Path(QStringLiteral("Temp"))).exists());

    // The flag stays set after the first start, so it is cleared before the second start, which
    // answers yes.
    TerminateRequested = false;
    FUi.Answers = {true};
    Start();
    EXPECT_FALSE(TerminateRequested);
    EXPECT_TRUE(QDir(FProgram.Path(QStringLiteral("Temp"))).exists());
}

// With no value stored, RegNeedSaveStatus gives true. A 0 makes it false, and 5 makes it true
// again, so any non-zero value counts. Key and value names match in any letter case: "FORM",
// "\\form" and "needsavestatus" reach the same entries, and the lower-case write replaced the
// earlier value.
TEST(Registry, NeedSaveStatusDefaultsToTrueAndKeysDeleteWithTheirSubKeys) {
    TempFolder temp;
    qputenv("VYX_REGISTRY_FILE", temp.FilePath(QStringLiteral("reg/registry.ini")).toUtf8());
    const QString base = QStringLiteral("Software\\VYX\\Test");
    EXPECT_TRUE(RegNeedSaveStatus(base, QStringLiteral("Form")));
    ASSERT_TRUE(
        RegWriteIntegers(base + QStringLiteral("\\Form"), {{QStringLiteral("NeedSaveStatus"), 0}}));
    EXPECT_FALSE(RegNeedSaveStatus(base, QStringLiteral("FORM")));
    RegWriteIntegers(base + QStringLiteral("\\Form"), {{QStringLiteral("needsavestatus"), 5}});
    EXPECT_TRUE(RegNeedSaveStatus(base, QStringLiteral("Form")));
    int value = 0;
    EXPECT_TRUE(
        RegReadInteger(base + QStringLiteral("\\form"), QStringLiteral("NeedSaveStatus"), value));
    EXPECT_EQ(value, 5);

    // Deleting "\\Form" must also remove its subkey "\\Form\\Deeper", but not the sibling
    // "\\Formation", whose name only begins the same way.
    RegWriteIntegers(base + QStringLiteral("\\Form\\Deeper"), {{QStringLiteral("A"), 1}});
    RegWriteIntegers(base + QStringLiteral("\\Formation"), {{QStringLiteral("A"), 1}});
    RegDeleteKey(base + QStringLiteral("\\Form"));
    EXPECT_FALSE(RegKeyExists(base + QStringLiteral("\\Form")));
    EXPECT_FALSE(RegKeyExists(base + QStringLiteral("\\Form\\Deeper")));
    EXPECT_TRUE(RegKeyExists(base + QStringLiteral("\\Formation")));
    // The variable is unset so later tests do not use this test's registry file.
    qunsetenv("VYX_REGISTRY_FILE");
}

} // namespace
