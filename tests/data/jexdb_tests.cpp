// Tests of the data module.
#include "data_test_support.h"
#include "manual_clock.h"
#include "tables_fixture.h"
#include "temp_folder.h"

#include "config/JexGLB.h"
#include "config/zInter.h"
#include "data/JexDb_.h"
#include "data/tbtool.h"
#include "time/Ztimrtns.h"
#include "util/inifiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A local and a product data folder with their tables and settings, as an installation has
// them, and the settings globals pointing at them.
class DataFolders {
public:
    // The tables are built first, then qivsys.ini is written. Its section name matches GLbUrlWeb,
    // and its ids 100 and 200 match the globals set below. The translation tables are cleared so
    // the expected messages compare in English.
    DataFolders() {
        CreateHandlerTables(Local(), Product());
        FTemp.Write(QStringLiteral("qiv/qivsys.ini"),
                    "[MIRN=http://127.0.0.1:9/]\r\nLastLandLineCallId=100\r\n"
                    "LastGpsPatrolId=200\r\n");
        WriteProductSettings(Product());
        FirstCompanyDBPath = Product();
        GlbLocalDataDir = Local();
        GLbUrlWeb = QStringLiteral("http://127.0.0.1:9/");
        GlbLastUpdateTime = QStringLiteral("2026-01-14T08:00:00");
        GlbLandLineCallId = QStringLiteral("100");
        GlbGpsPatrolId = QStringLiteral("200");
        GlbIsAltDatabaseEnabled = false;
        GlbNotIntegratedWithQIVMode = false;
        GlbIDHandle = QStringLiteral("CH01");
        MainIniName = FTemp.FilePath(QStringLiteral("TAVL.INI"));
        SetSysDateFormat();
        sResStrList.clear();
        tResStrList.clear();
    }

    QString Path(const QString& name) const { return FTemp.FilePath(name); }
    // Local and Product end in '/' and file names are appended directly; Path gives a bare name
    // without a slash.
    QString Local() const { return FTemp.FilePath(QStringLiteral("local/")); }
    QString Product() const { return FTemp.FilePath(QStringLiteral("qiv/")); }
    QString SysIni() const { return Product() + QStringLiteral("qivsys.ini"); }

    TempFolder FTemp;
};

// The 2048 bytes of 'x' make a file that exists but is no table file; ASSERT_TRUE is allowed here
// because the function returns void.
void WriteGarbage(const QString& file) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(2048, 'x'));
}

struct Msg {
    TGeneralMsgTypes Kind;
    QString Text;
};

// A data module whose messages are recorded, on a fixed clock.
class JexDbTest : public ::testing::Test {
protected:
    // Listening starts in the constructor, so messages from the first call of each test are
    // recorded.
    JexDbTest() { Listen(); }

    void Listen() {
        FDm.OnGeneralMsg = [this](TGeneralMsgTypes kind, const QString& text) {
            FMsgs.append({kind, text});
        };
    }
    QStringList Texts(TGeneralMsgTypes kind) const {
        QStringList texts;
        for (const Msg& m : FMsgs) {
            if (m.Kind == kind)
                texts << m.Text;
        }
        return texts;
    }
    QStringList Critical() const { return Texts(tgmsgDoCriticalError); }

    bool StartUp() {
        // The three steps run in start-up order, and && stops at the first one that fails.
        return FDm.ReadInCompanyIniVars() && FDm.OpenDatabases() && FDm.OpenLocalDBTables();
    }

    // Members are built in declaration order. The manual clock is installed before the folders and
    // the data module exist, and the settings globals are set before FDm is built.
    ManualClock FClock{1000, QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
    platform::ScopedClock FClockScope{FClock};
    std::unique_ptr<DataFolders> FFolders = std::make_unique<DataFolders>();
    TJexDb_Dm FDm;
    QList<Msg> FMsgs;
};

// FirstCompanyDBPath is given without its trailing '/' and qivsys.ini is still found. Reading logs
// three lines: an empty one, the file and section, then the last-used values.
TEST_F(JexDbTest, ReadsTheProductSettingsAndLogsTheLastUsedIds) {
    const QString ini = FFolders->SysIni();
    SetIniStr(ini, "JEX", "SID", "AC123");
    SetIniStr(ini, "SCHEDULE", "TimeInclusiveHrsCalc", "1");
    SetIniStr(ini, "TimeZones", "DaylightSavingRegion", "x");
    FirstCompanyDBPath = FFolders->Path("qiv"); // no trailing "/"
    ASSERT_TRUE(FDm.ReadInCompanyIniVars());
    EXPECT_EQ(Critical(), QStringList());
    EXPECT_EQ(Texts(tgmsgLogMsg),
              QStringList({"",
                           "Last used variables retrieved from Ini file: " + ini +
                               " Section: [MIRN=http://127.0.0.1:9/]",
                           "    Last Update Time: 2026-01-14T08:00:00  Last LandLine Call Id: "
                           "100 Last Gps Patrol Id: 200"}));
    EXPECT_TRUE(FDm.Pvar_JEXEnabled1);
    EXPECT_EQ(FDm.Pvar_SchStartDow1, 1);
    EXPECT_TRUE(FDm.Pvar_TimeZonesEnabled1);
    EXPECT_EQ(FDm.Pvar_DispatchTimeZone1, FixtureDispatchTznId);
    // "x" is not a number, so the region reads as 0 without a critical error.
    EXPECT_EQ(FDm.Pvar_DaylightSavingRegion1, 0); // not a number
    EXPECT_TRUE(FDm.PVar_TimeInclusiveHrsCalc1);
    EXPECT_EQ(FDm.Pvar_SID, "AC123");
    ASSERT_NE(FDm.TimeZoneCalc1, nullptr);
    EXPECT_EQ(FDm.TimeZoneCalc1->DispatchTimeZone(), FixtureDispatchTznId);
}

// Each row breaks one thing and expects exactly one critical message, compared whole.
// ReadInCompanyIniVars must then return false.
TEST_F(JexDbTest, BrokenSettingsStopTheStartWithTheirCriticalError) {
    const QString blankIds =
        "Last LandLine Call Id or Last Gps Patrol Id Blank. This will cause all the call in data "
        "to be retrieved from the past and processed. Please review the ini file (see name in "
        "normal log file) and correct.";
    const struct {
        const char* Name;
        std::function<void(const DataFolders&)> Break;
        std::function<QString(const DataFolders&)> Message;
    } cases[] = {
        {"no data folder", [](const DataFolders& f) { FirstCompanyDBPath = f.Path("none"); },
         [](const DataFolders& f) {
             return "QIV Database Data Directory: \"" + f.Path("none") + "\" does not exist.";
         }},
        {"no qivsys.ini", [](const DataFolders& f) { QFile::remove(f.SysIni()); },
         [](const DataFolders& f) {
             return "QIV System Variables file: \"" + f.SysIni() + "\" does not exist.";
         }},
        {"blank land-line id", [](const DataFolders&) { GlbLandLineCallId = "  "; },
         [&](const DataFolders&) { return blankIds; }},
        {"blank mobile id", [](const DataFolders&) { GlbGpsPatrolId.clear(); },
         [&](const DataFolders&) { return blankIds; }},
        {"call-ins disabled",
         [](const DataFolders& f) { SetIniStr(f.SysIni(), "PhoneCallInSystem", "Enabled", "2"); },
         [](const DataFolders& f) {
             return "JEX Not enabledin QIV System Variables file : " + f.SysIni();
         }},
        {"start day zero",
         [](const DataFolders& f) { SetIniStr(f.SysIni(), "SCHEDULE", "StartDayOfWeek", "0"); },
         [](const DataFolders& f) {
             return "Schedule Start Day is Zeroin QIV System Variables file : " + f.SysIni();
         }},
        {"start day beyond 16 bits",
         [](const DataFolders& f) { SetIniStr(f.SysIni(), "SCHEDULE", "StartDayOfWeek", "65537"); },
         [](const DataFolders& f) {
             return "Schedule Start Day is Zeroin QIV System Variables file : " + f.SysIni();
         }},
        {"no dispatch zone",
         [](const DataFolders& f) {
             SetIniStr(f.SysIni(), "TimeZones", "DispatchTimeZone", "none");
         },
         [](const DataFolders& f) {
             return "Time Zones Enabled and Dispatch Time Zone is Zeroin QIV System Variables "
                    "file : " +
                    f.SysIni();
         }},
        {"alternate company", [](const DataFolders&) { GlbIsAltDatabaseEnabled = true; },
         [](const DataFolders&) {
             return QStringLiteral("Alternate Company not supported .. for now");
         }},
        {"time zone table unreadable",
         [](const DataFolders& f) { QFile::remove(f.Product() + "TznMast.dat"); },
         [](const DataFolders& f) {
             return "Unable to open QIV Time Zone file at location :" + f.Product();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The folders and globals are rebuilt for each row, so only that row's break is in effect.
        FFolders = std::make_unique<DataFolders>();
        c.Break(*FFolders);
        FMsgs.clear();
        EXPECT_FALSE(FDm.ReadInCompanyIniVars());
        EXPECT_EQ(Critical(), QStringList{c.Message(*FFolders)});
    }
}

TEST_F(JexDbTest, AMissingDispatchZoneIsCriticalButTheStartGoesOn) {
    // Zone 99 is not a known time zone id. Reading reports a critical error, but still returns
    // true.
    SetIniStr(FFolders->SysIni(), "TimeZones", "DispatchTimeZone", "99");
    const QString message =
        "DispatchTimeZone variable in QivSys.inifile : 99 is not a valid TimeZone Id";
    EXPECT_TRUE(FDm.ReadInCompanyIniVars());
    EXPECT_EQ(Critical(), QStringList{message});

    // Every conversion then fails and leaves the UTC values.
    FMsgs.clear();
    // The conversion then fails and leaves the UTC date and time unchanged. It sets
    // CurrAutoProcessResult to tjcrUnableLocateTznId and logs the same text as a failure with
    // description.
    TDateTime date = EncodeDate(2024, 1, 15), time = EncodeTime(3, 30, 0, 0);
    EXPECT_FALSE(FDm.UTCTimeToLocalTime(date, time, date, time));
    EXPECT_EQ(date, EncodeDate(2024, 1, 15));
    EXPECT_EQ(time, EncodeTime(3, 30, 0, 0));
    EXPECT_EQ(FDm.CurrAutoProcessResult, tjcrUnableLocateTznId);
    EXPECT_EQ(Texts(tgmsgLogFailMsgWithDesc), QStringList{message});
}

TEST_F(JexDbTest, ConvertsUtcWithTheDispatchZone) {
    ASSERT_TRUE(FDm.ReadInCompanyIniVars()); // zone 1: "-" 05:00, North American rules
    // July falls in the daylight-saving period, so local time is UTC minus 4 hours. 03:30 on July
    // 1 becomes 23:30 on June 30.
    TDateTime date = EncodeDate(2024, 7, 1), time = EncodeTime(3, 30, 0, 0);
    EXPECT_TRUE(FDm.UTCTimeToLocalTime(date, time, date, time));
    EXPECT_EQ(date, EncodeDate(2024, 6, 30));
    EXPECT_NEAR(time, EncodeTime(23, 30, 0, 0), 1e-9);
    // The three messages are the log lines written by ReadInCompanyIniVars; the conversion itself
    // adds none.
    EXPECT_EQ(FMsgs.size(), 3); // only the log lines of reading the settings
}

TEST_F(JexDbTest, OpensTheDatabasesAndLocalTables) {
    ASSERT_TRUE(StartUp());
    // The activity messages come in this order, one per database.
    EXPECT_EQ(Texts(tgmsgDisplayCurrentActivity),
              QStringList({"Connecting to QIV Database", "Connecting to JEX Local Database"}));
    EXPECT_TRUE(FDm.QIV->Connected());
    EXPECT_TRUE(FDm.JEX->Connected());
    EXPECT_TRUE(FDm.JexMstL->Active());
    EXPECT_TRUE(FDm.JexEmpL->Active());
    EXPECT_EQ(FDm.JexMstL->FileName(), FFolders->Local() + "JexMstL.dat");
    // Both last-used stamps equal the manual clock's time at opening.
    EXPECT_EQ(FDm.JexMstLLastUsed, DateTimeFromQDateTime(FClock.Now()));
    EXPECT_EQ(FDm.JexEmpLLastUsed, DateTimeFromQDateTime(FClock.Now()));
    EXPECT_EQ(Critical(), QStringList());

    // Closing deactivates the local tables, the time zone table and the session, and resets
    // JexMstLLastUsed to 0.
    FDm.CloseAllOpenDBTable();
    EXPECT_FALSE(FDm.JexMstL->Active());
    EXPECT_FALSE(FDm.JexEmpL->Active());
    EXPECT_FALSE(FDm.TimeZoneCalc1->TznMast()->Active());
    EXPECT_FALSE(Session().Active());
    EXPECT_EQ(FDm.JexMstLLastUsed, 0);
}

TEST_F(JexDbTest, AnUnusableDatabaseFolderIsLoggedAndCritical) {
    // A missing product or local folder gives one failure log line and one critical message. In
    // not-integrated mode the product folder is never tried, so a missing one raises nothing.
    // OpenDatabases returns true exactly when no failure is expected.
    const struct {
        const char* Name;
        bool NotIntegrated;
        QString QivDir;
        QString LocalDir;
        QStringList Failures;
        QStringList Critical;
    } cases[] = {
        {"product folder",
         false,
         FFolders->Path("gone-qiv"),
         FFolders->Local(),
         {"Exception Error in OpenDatabases (QIV Connect) : Database \"QIV\": the folder \"" +
          FFolders->Path("gone-qiv") + "\" does not exist"},
         {"Unable to open QIV database at location :" + FFolders->Path("gone-qiv")}},
        {"local folder",
         false,
         FFolders->Product(),
         FFolders->Path("gone-jex"),
         {"Exception Error in OpenDatabases (JEX Connect): Database \"JEX\": the folder \"" +
          FFolders->Path("gone-jex") + "\" does not exist"},
         {"Unable to open JEX database at location :" + FFolders->Path("gone-jex")}},
        {"product folder unused", true, FFolders->Path("gone-qiv"), FFolders->Local(), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GlbNotIntegratedWithQIVMode = c.NotIntegrated;
        FDm.QIVDataDir = c.QivDir;
        GlbLocalDataDir = c.LocalDir;
        FMsgs.clear();
        EXPECT_EQ(FDm.OpenDatabases(), c.Failures.isEmpty());
        EXPECT_EQ(Texts(tgmsgLogFailMsg), c.Failures);
        EXPECT_EQ(Critical(), c.Critical);
    }
    // These checks see the last row, the not-integrated one: QIV is not connected and only the JEX
    // activity message appears.
    EXPECT_FALSE(FDm.QIV->Connected());
    EXPECT_EQ(Texts(tgmsgDisplayCurrentActivity), QStringList{"Connecting to JEX Local Database"});
}

TEST_F(JexDbTest, TheEmployeeTableIsNotTriedWhenTheMasterTableFailed) {
    // A missing file gives only the critical message. A file that is not a table file also logs a
    // failure starting with the prefix. The critical message ends with the file path.
    const struct {
        const char* Name;
        const char* File;
        bool Remove; // else the file is not a table file
        const char* FailurePrefix;
        const char* Critical;
    } cases[] = {
        {"master missing", "JexMstL.dat", true, "",
         "Unable to open Local Jex Master file at location :\r\n"},
        {"master broken", "JexMstL.dat", false, "Exception Error in OpenJexMstL : ",
         "Unable to open Local Jex Master file at location :\r\n"},
        {"employees missing", "JexEmpL.dat", true, "",
         "Unable to open Local Jex Employee file at location :\r\n"},
        {"employees broken", "JexEmpL.dat", false, "Exception Error in OpenJEXEmpL : ",
         "Unable to open Local Jex Employee file at location :\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Tables from the previous row are closed before its folder is replaced.
        FDm.CloseAllOpenDBTable();
        FFolders = std::make_unique<DataFolders>();
        const QString file = FFolders->Local() + QString::fromLatin1(c.File);
        QFile::remove(file);
        if (!c.Remove)
            WriteGarbage(file);
        ASSERT_TRUE(FDm.ReadInCompanyIniVars() && FDm.OpenDatabases());
        FMsgs.clear();
        EXPECT_FALSE(FDm.OpenLocalDBTables());
        EXPECT_EQ(Critical(), QStringList{QString::fromLatin1(c.Critical) + file});
        const QStringList failures = Texts(tgmsgLogFailMsg);
        // A non-empty prefix means exactly one failure line is expected.
        EXPECT_EQ(failures.size(), *c.FailurePrefix ? 1 : 0);
        if (!failures.isEmpty()) {
            EXPECT_TRUE(failures.first().startsWith(QString::fromLatin1(c.FailurePrefix)))
                << failures.first().toStdString();
        }
        // The master table stays open only when the employee file was broken. When the master
        // fails, the employee table is not active, so it was never opened.
        const bool masterOpened = file.endsWith(QStringLiteral("JexEmpL.dat"));
        EXPECT_EQ(FDm.JexMstL->Active(), masterOpened);
        EXPECT_FALSE(FDm.JexEmpL->Active());
    }
}

// FindEmpExist searches the product's EmployeeMaster. A row imported after opening is still found,
// and the lookup table is left on that row. After CloseAllOpenDBTable the next search opens the
// table again.
TEST_F(JexDbTest, FindsEmployeesOfTheProductTableAlsoWhenAddedLater) {
    ASSERT_TRUE(StartUp());
    EXPECT_TRUE(FDm.FindEmpExist(102));
    EXPECT_FALSE(FDm.FindEmpExist(555));
    ImportRows(FFolders->Product(), "EmployeeMaster", "EmpID,FirstName\n555,Eve\n");
    EXPECT_TRUE(FDm.FindEmpExist(555));
    EXPECT_EQ(FDm.tbtEmpMastLkp->FieldByName("firstname").AsString(), "Eve");
    FDm.CloseAllOpenDBTable();
    EXPECT_TRUE(FDm.FindEmpExist(101)); // opens the table again
}

TEST_F(JexDbTest, EmployeeRowsAreStampedWithTheHandlerAndTheClock) {
    ASSERT_TRUE(StartUp());
    // The clock is moved after start-up, so the stamp shows the time at Post, not at opening.
    FClock.SetNow(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 58)));
    FDm.JexEmpL->Insert();
    FDm.JexEmpL->FieldByName("EmpID").SetAsInteger(101);
    FDm.JexEmpL->Post();
    const QList<QMap<QString, QString>> rows = TableRows(FFolders->Local(), "LocalEmployeeMaster");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["EmpID"], "101");
    // Post fills ChangedBy with GlbIDHandle and the date and time from the clock, stored as ISO
    // text.
    EXPECT_EQ(rows[0]["ChangedBy"], "CH01");
    EXPECT_EQ(rows[0]["ChangedDt"], "2026-02-28");
    EXPECT_EQ(rows[0]["ChangedTime"], "23:59:58");
}

// InzVars clears the counters, sets EndOfDayTime to 23:59:59.999 and LastTimeClosedTables to the
// clock's time. The shift tolerances are taken in minutes from [Call Processing]. The 1500
// minutes, more than a day, are kept as given, and an unset tolerance is 0.
TEST_F(JexDbTest, InzVarsResetsTheCountersAndTakesTheShiftTolerances) {
    SetIniStr(MainIniName, "Call Processing", "AutoCheckinEarlyBeforeStartTime", "90");
    SetIniStr(MainIniName, "Call Processing", "AutoCheckOutLateAfterGraceTime", "1500");
    FDm.ReadTimesCounter = 5;
    FDm.EmpTableChecked = true;
    FDm.InzVars();
    EXPECT_EQ(FDm.ReadTimesCounter, 0);
    EXPECT_FALSE(FDm.EmpTableChecked);
    EXPECT_EQ(FDm.EndOfDayTime, EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(FDm.LastTimeClosedTables, DateTimeFromQDateTime(FClock.Now()));
    EXPECT_EQ(FDm.EmpoyeeShifts->CheckInEarlyBeforeStartTime, MinsToDateTime(90));
    EXPECT_EQ(FDm.EmpoyeeShifts->CheckOutLateAfterGraceTime, MinsToDateTime(1500));
    EXPECT_EQ(FDm.EmpoyeeShifts->CheckInLateAfterStartTime, 0);
}

TEST_F(JexDbTest, DescribesTheCurrentRecord) {
    FDm.CurrJexId = 12;
    FDm.CurrEmpId = 101;
    FDm.CurrEmpFirstName = QStringLiteral(" Ann ");
    FDm.CurrEmpLastName = QStringLiteral("Archer  ");
    FDm.CurrLocalCallInDate = EncodeDate(2024, 1, 14);
    FDm.CurrLocalCallInTime = EncodeTime(22, 30, 45, 0);
    FDm.CurrCallType = tjctCheckIn;
    FDm.CurrAutoProcessResult = tjcrOnTimeOff;
    // The names are trimmed and the date is shown as yyyy-mm-dd hh:nn. The call type and result
    // appear with their codes: tjcrOnTimeOff is code 19 with the text "On Time". The text ends in
    // a space after "(19)".
    EXPECT_EQ(FDm.GetCurrJexRecDesc(),
              "Process Result: On Time\r\n JEX Id: 12, Employee: (ID: 101) Ann Archer, Local Call "
              "In Date/Time: 2024-01-14 22:30 Call Type: (1) Check In ProcessResult: (19) ");
    // In not-integrated mode only the fixed text is returned.
    GlbNotIntegratedWithQIVMode = true;
    EXPECT_EQ(FDm.GetCurrJexRecDesc(), "Non QIV Integrated Mode");
}

TEST_F(JexDbTest, AMessageRaisedBeforeTheCallbackIsSetIsDropped) {
    // With no callback set, the critical error is dropped without failing the call. Only messages
    // raised after Listen are recorded.
    FDm.OnGeneralMsg = nullptr;
    GlbLandLineCallId.clear();
    EXPECT_FALSE(FDm.ReadInCompanyIniVars()); // a critical error nobody hears
    Listen();
    FDm.LogMsg(QStringLiteral("heard"));
    ASSERT_EQ(FMsgs.size(), 1);
    EXPECT_EQ(FMsgs[0].Text, "heard");
}

} // namespace
