// The handler's main job end to end: the real tavl-mirn-handler against the web service
// simulator, in a temporary installation; what it leaves in JexMstL.dat, the position files and
// the logs.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "data/sqlitefile.h"
#include "mirn_sim_process.h"
#include "notify_socket.h"
#include "platform/network.h"
#include "platform/process.h"
#include "program_folder.h"
#include "row_values.h"
#include "tables_fixture.h"
#include "temp_folder.h"
#include "util/inifiles.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <random>

namespace {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

const QString PassEnded = QStringLiteral("Process ended... waiting for the next Process");
const QString Processed = QStringLiteral("successfully processed.");

QJsonObject LandLine(const QJsonValue& id, const QJsonValue& empId,
                     const QString& time = QStringLiteral("2026-01-15T13:03:59Z"),
                     int eventType = 10) {
    return {{"id", id},
            {"callInTime", time},
            {"callFromPhoneNo", "+1555010" + QString::number(id.toInteger())},
            {"eventType", eventType},
            {"employeeId", 7000 + empId.toInt()},
            {"firstName", "Ann"},
            {"lastName", "Archer"},
            {"landLineCallInId", empId}};
}

QJsonObject Mobile(const QJsonValue& id, const QJsonValue& empId,
                   const QString& time = QStringLiteral("2026-07-04T02:30:00Z"),
                   int eventType = 60) {
    return {{"id", id},
            {"trackTime", time},
            {"latitude", 40.7128},
            {"longitude", -74.006},
            {"deviceHardwareId", "dev-" + QString::number(id.toInteger())},
            {"eventType", eventType},
            {"address", "100 Main Street, Springfield"},
            {"employeeId", 7000 + empId.toInt()},
            {"firstName", "Bob"},
            {"lastName", "Baker"},
            {"landLineCallInId", empId}};
}

// A fault that answers the target's list requests with this page ("times": how many).
QJsonObject PageFault(const char* target, const QJsonValue& page, int times = -1) {
    const QJsonObject body{{"success", true}, {"result", page}};
    QJsonObject fault{{"target", target},
                      {"kind", "reply"},
                      {"body", QString::fromUtf8(QJsonDocument(body).toJson())}};
    if (times > 0)
        fault.insert("times", times);
    return fault;
}

// An installation of the handler (program folder, local and product tables, employees 101 to
// 103, dispatch zone EST) whose web address is a simulator serving the given lists.
class HandlerEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler downloads only when the system reports a connection (a default route).
        if (!platform::LinuxNetworkState().IsConnected())
            GTEST_SKIP() << "this machine reports no internet connection (no default route)";
    }

    ~HandlerEndToEndTest() override {
        if (FHandler && FHandler->state() != QProcess::NotRunning) {
            FHandler->kill();
            FHandler->waitForFinished(5000);
        }
    }

    void Install(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols) {
        const QString data =
            FSimFolder.Write("sim.json", MirnSimProcess::DataJson("acme", "mirn.user", "s3cret",
                                                                  landLineCalls, gpsPatrols));
        FSim = std::make_unique<MirnSimProcess>(data);
        ASSERT_TRUE(FSim->Running()) << FSim->Error().toStdString();
        FProgram = std::make_unique<ProgramFolder>(FSim->BaseUrl());
        InstallHandlerTables(*FProgram);
        const QString ini = FProgram->MainIni();
        SetIniStr(ini, "User", "UserName", "mirn.user");
        SetIniStr(ini, "User", "TencyName", "acme");
        SetIniStr(ini, "User", "pwd", Encrypt("s3cret"));
        SetIniStr(ini, "Global", "IDHandle", "CH01");
        SetPositions("0", "0");
    }

    // The positions as a start finds them in the product's qivsys.ini.
    void SetPositions(const QString& landLine, const QString& gpsPatrol) const {
        SetIniStr(ProductIni(), Section(), "LastLandLineCallId", landLine);
        SetIniStr(ProductIni(), Section(), "LastGpsPatrolId", gpsPatrol);
    }

    QString ProductIni() const { return FProgram->DataDir() + "qivsys.ini"; }
    QString LastUsedIni() const { return FProgram->DataDir() + "TAVLLastUsedData.ini"; }
    QString Section() const { return "MIRN=" + FSim->BaseUrl(); }

    // A position in both files as "product|last-used".
    QString Positions(const char* key) const {
        return GetIniStr(ProductIni(), Section(), key) + '|' +
               GetIniStr(LastUsedIni(), "MIRNWebHandler", key);
    }

    void StartHandler(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        FHandler = std::make_unique<QProcess>();
        FHandler->setProcessChannelMode(QProcess::MergedChannels);
        FHandler->setProcessEnvironment(environment);
        FHandler->start(TAVL_HANDLER_EXE,
                        {"--program-dir", FProgram->ExeDir(), "-platform", "offscreen"});
        FOutput.clear();
    }

    // Reads the handler's output until the text has come count times; false after a minute.
    bool WaitForOutput(const QString& text, int count = 1) {
        QDeadlineTimer deadline(60000);
        while (FOutput.count(text) < count && !deadline.hasExpired() &&
               FHandler->state() != QProcess::NotRunning) {
            FHandler->waitForReadyRead(50);
            FOutput += QString::fromUtf8(FHandler->readAll());
        }
        FOutput += QString::fromUtf8(FHandler->readAll());
        return FOutput.count(text) >= count;
    }

    // The family's "end after the current step" message, then the handler's exit status.
    int EndHandler() {
        const qint64 window =
            platform::DefaultBus().FindWindow("TJEXCallHandlerMainForm", "TAVL - MIRN WEB Handler");
        QString error;
        EXPECT_TRUE(platform::DefaultBus().Post(window, {JEXEndCallHandlerWait, 0, 0}, error))
            << error.toStdString();
        const bool finished = FHandler->waitForFinished(30000);
        FOutput += QString::fromUtf8(FHandler->readAll());
        return finished && FHandler->exitStatus() == QProcess::NormalExit ? FHandler->exitCode()
                                                                          : -1;
    }

    // The handler's exit status once it has ended by itself; -1 when it has not within 30 s.
    int WaitForExit() {
        const bool finished = FHandler->waitForFinished(30000);
        FOutput += QString::fromUtf8(FHandler->readAll());
        return finished && FHandler->exitStatus() == QProcess::NormalExit ? FHandler->exitCode()
                                                                          : -1;
    }

    // One pass of the handler's loop (until its last line), then the end message.
    void RunOnePass(const QString& lastLine = PassEnded) {
        StartHandler();
        ASSERT_TRUE(WaitForOutput(lastLine)) << FOutput.toStdString();
        ASSERT_EQ(EndHandler(), 0) << FOutput.toStdString();
    }

    // Every log file of the kind ("Normal", "Error", "Warning"), one after the other, with the
    // continuation lines of wrapped and multi-line messages joined to their first line.
    QString LogText(const char* kind) const {
        const QDir logs(FProgram->ExeDir() + "Logs");
        QString text;
        for (const QString& name :
             logs.entryList({QStringLiteral("*_%1.Log").arg(kind)}, QDir::Files, QDir::Name)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        static const QRegularExpression continuation(QStringLiteral("\r\n {27}"));
        return text.replace(continuation, QString());
    }

    QList<Row> Rows() const { return TableRows(FProgram->DataDir(), "LocalJEXMaster"); }

    QStringList RowValues(const char* column) const {
        QStringList values;
        for (const Row& row : Rows())
            values << row.value(column);
        return values;
    }

    // The "lastDwlId" of each list request of the path ("GetLandLineCallList",
    // "GetCheckInOrOutList").
    QStringList RequestedLastIds(const char* path) const {
        QStringList ids;
        for (const QJsonValue& request : FSim->Requests()) {
            const QJsonObject r = request.toObject();
            if (r.value("path").toString().endsWith(QLatin1String(path)))
                ids << QJsonDocument::fromJson(r.value("body").toString().toUtf8())
                           .object()
                           .value("lastDwlId")
                           .toString();
        }
        return ids;
    }

    void ExecOnJexMstL(const QString& sql) const {
        tbsql::Connection db(FProgram->DataDir() + "JexMstL.dat", tbsql::OpenMode::ReadWrite);
        db.Exec(sql);
    }

    TempFolder FSimFolder;
    std::unique_ptr<MirnSimProcess> FSim;
    std::unique_ptr<ProgramFolder> FProgram;
    std::unique_ptr<QProcess> FHandler;
    QString FOutput;
};

} // namespace

// The daily restart for real: the handler ends, the restarter in its program folder starts it
// again with the same arguments, and the new run goes on behind the stored positions.
TEST_F(HandlerEndToEndTest, ADailyRestartBringsTheHandlerBackBehindItsPositions) {
    Install({LandLine(1, 101), LandLine(2, 102)}, {Mobile(11, 103)});
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVL_RESTARTER_EXE),
                            FProgram->ExeDir() + QStringLiteral("XRePgmRestarter.exe")));
    // No restart stored yet: the first pass ends with the day's restart.
    SetIniStr(FProgram->MainIni(), "Setup", "MirnWebHandlerReStartLastDate", "");
    StartHandler();
    ASSERT_TRUE(WaitForOutput(QStringLiteral(">>> Restarting program at scheduled time")))
        << FOutput.toStdString();
    ASSERT_TRUE(FHandler->waitForFinished(30000));
    EXPECT_EQ(FHandler->exitCode(), 0);

    // The second run is the restarter's child: it is found on the bus and through its log.
    QDeadlineTimer deadline(60000);
    while (LogText("Normal").count(PassEnded) < 2 && !deadline.hasExpired())
        QThread::msleep(50);
    const QString normal = LogText("Normal");
    ASSERT_EQ(normal.count(PassEnded), 2) << normal.toStdString();
    const qint64 window =
        platform::DefaultBus().FindWindow("TJEXCallHandlerMainForm", "TAVL - MIRN WEB Handler");
    ASSERT_NE(window, 0);
    const qint64 pid = platform::BusWindowProcessId(platform::DefaultBus(), window);
    QString error;
    ASSERT_TRUE(platform::DefaultBus().Post(window, {JEXEndCallHandlerWait, 0, 0}, error));
    QDeadlineTimer ending(30000);
    while (platform::DefaultBus().FindWindow("TJEXCallHandlerMainForm",
                                             "TAVL - MIRN WEB Handler") != 0 &&
           !ending.hasExpired())
        QThread::msleep(50);
    if (pid > 0 && ending.hasExpired())
        ::kill(static_cast<pid_t>(pid), SIGKILL);

    EXPECT_EQ(normal.count(QStringLiteral("MIRN WEB Handler Started")), 2);
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2", ""}));
    EXPECT_EQ(RequestedLastIds("GetLandLineCallList"), QStringList({"0", "2"}));
    EXPECT_EQ(RequestedLastIds("GetCheckInOrOutList"), QStringList({"0", "11"}));
    EXPECT_EQ(GetIniStr(FProgram->MainIni(), "Setup", "MirnWebHandlerReStartLastDate"),
              QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
}

// Under systemd: the supervisor hears that the handler is ready, how each pass went and that
// it is alive; a restart ends the handler with the status that makes systemd start it again,
// and no restarter is started (none lies in the program folder: trying one would be a chaining
// error that keeps the handler running).
TEST_F(HandlerEndToEndTest, UnderAServiceManagerItReportsAndLeavesTheRestartToIt) {
    Install({LandLine(1, 101), LandLine(2, 102)}, {});
    SetIniStr(FProgram->MainIni(), "Setup", "MirnWebHandlerReStartLastDate", "");
    NotifySocket socket;
    ASSERT_TRUE(socket.Bound());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), socket.Address());
    environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("120000000"));
    StartHandler(environment);

    QList<QByteArray> messages;
    while (messages.isEmpty() || !messages.last().startsWith("STOPPING=1")) {
        const QByteArray message = socket.Receive(60000);
        if (message.isEmpty())
            break;
        messages << message;
    }
    ASSERT_EQ(WaitForExit(), TJEXCallHandlerMainForm::ExitRestartBySupervisor)
        << FOutput.toStdString();
    EXPECT_FALSE(FOutput.contains(QStringLiteral("Program Chaining Error")))
        << FOutput.toStdString();

    ASSERT_GE(messages.size(), 4);
    EXPECT_EQ(messages.first(), "READY=1");
    const auto indexOf = [&](const QByteArray& start) {
        for (int i = 0; i < messages.size(); ++i)
            if (messages[i].startsWith(start))
                return i;
        return -1;
    };
    const int ping = indexOf("WATCHDOG=1");
    const int passEnded = indexOf("STATUS=Pass ended");
    EXPECT_GT(ping, 0);
    EXPECT_GT(passEnded, ping);
    ASSERT_GT(passEnded, 0);
    EXPECT_TRUE(messages[passEnded].contains(": 2 records written, 0 failed; next pass at "))
        << messages[passEnded].toStdString();
    EXPECT_EQ(messages.last(), "STOPPING=1\nSTATUS=Restarting at scheduled time");
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2"}));
    EXPECT_EQ(GetIniStr(FProgram->MainIni(), "Setup", "MirnWebHandlerReStartLastDate"),
              QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
}

TEST_F(HandlerEndToEndTest, OnePassStoresEachKindOfRecordAsItShould) {
    // The land-line page holds an item that cannot be read (null) and one whose time cannot
    // be converted; neither may hold up the records behind it.
    const QJsonArray landLinePage{LandLine(1, 101),
                                  QJsonValue::Null,
                                  LandLine(2, "null"),
                                  LandLine(3, 999),
                                  LandLine(4, 102, "2026-13-01T00:00:00Z"),
                                  LandLine(5, 103, "2026-01-16T03:30:00Z", 130)};
    Install({}, {Mobile(11, 102), Mobile(12, QJsonValue::Undefined),
                 Mobile(13, 101, "2026-01-15T12:00:00Z", 90)});
    ASSERT_TRUE(FSim->AddFault(
        PageFault("landLine", QJsonObject{{"totalCount", 6}, {"items", landLinePage}}, 1)));
    const QString dayBefore = QDate::currentDate().toString(Qt::ISODate);
    RunOnePass();
    const QString dayAfter = QDate::currentDate().toString(Qt::ISODate);

    const QList<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4) << FOutput.toStdString();
    const QString today = rows[0]["ChangedDt"] == dayBefore ? dayBefore : dayAfter;
    EXPECT_EQ(rows[0]["ChangedTime"], rows[0]["ActivityTime"]);
    Row first = rows[0];
    first.remove("ChangedTime");
    first.remove("ActivityTime");
    EXPECT_EQ(first, With(StartingValues(today), {{"JexId", "1"},
                                                  {"EmpId", "101"},
                                                  {"EmpFirstName", "Ann"},
                                                  {"EmpLastName", "Archer"},
                                                  {"LocalCalledInDate", "2026-01-15"},
                                                  {"LocalCalledInTime", "08:03:00"},
                                                  {"ActualCalledInDate", "2026-01-15"},
                                                  {"ActualCalledInTime", "08:03:00"},
                                                  {"CallType", "1"},
                                                  {"CallerID", "+15550101"},
                                                  {"Comments", ""},
                                                  {"Latitude", ""},
                                                  {"Longitude", ""},
                                                  {"MirnGpsPatrolLogId", ""},
                                                  {"MirnLandLineCallInId", "1"}}));
    Row mobile = rows[2];
    mobile.remove("ChangedTime");
    mobile.remove("ActivityTime");
    EXPECT_EQ(mobile, With(StartingValues(today), {{"JexId", "3"},
                                                   {"EmpId", "102"},
                                                   {"EmpFirstName", "Bob"},
                                                   {"EmpLastName", "Baker"},
                                                   {"LocalCalledInDate", "2026-07-03"},
                                                   {"LocalCalledInTime", "22:30:00"},
                                                   {"ActualCalledInDate", "2026-07-03"},
                                                   {"ActualCalledInTime", "22:30:00"},
                                                   {"CallType", "6"},
                                                   {"CallerID", "dev-11"},
                                                   {"Comments", "100 Main Street, Springfield"},
                                                   {"Latitude", "40.7128"},
                                                   {"Longitude", "-74.006"},
                                                   {"MirnGpsPatrolLogId", "11"},
                                                   {"MirnLandLineCallInId", ""}}));
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "5", "", ""}));
    EXPECT_EQ(RowValues("MirnGpsPatrolLogId"), QStringList({"", "", "11", "13"}));
    EXPECT_EQ(RowValues("LocalCalledInDate"),
              QStringList({"2026-01-15", "2026-01-15", "2026-07-03", "2026-01-15"}));
    EXPECT_EQ(RowValues("LocalCalledInTime"),
              QStringList({"08:03:00", "22:30:00", "22:30:00", "07:00:00"}));
    EXPECT_EQ(RowValues("CallType"), QStringList({"1", "13", "6", "9"}));
    EXPECT_EQ(Positions("LastLandLineCallId"), "5|5");
    EXPECT_EQ(Positions("LastGpsPatrolId"), "13|13");

    const QString normal = LogText("Normal");
    const QString warnings = LogText("Warning");
    const QString errors = LogText("Error");
    EXPECT_EQ(normal.count("Processing Call In record from MIRN"), 4);
    EXPECT_EQ(normal.count("Downloaded Land Line Call In Record successfully processed."), 2);
    EXPECT_EQ(normal.count("Processing RCheckin record from MIRN"), 2);
    EXPECT_EQ(normal.count("Downloaded RCheckin Record successfully processed."), 2);
    EXPECT_TRUE(normal.contains("Name: Ann Archer, QIV Emp Id : 101, MIRN Emp Id : 7101, MIRN "
                                "Call In Log Id :1 "));
    EXPECT_TRUE(normal.contains("Name: Bob Baker QIV Emp Id :102 MIRN Emp Id :7102 MIRN "
                                "MobileEvent Log Id :11 "));
    // Records of nobody in the product are skipped without a line.
    EXPECT_FALSE(normal.contains("Call In Log Id :2 "));
    EXPECT_FALSE(normal.contains("MobileEvent Log Id :12 "));
    EXPECT_EQ(warnings.count("Call InRecord skipped. QIV Emp ID [999] not found in QIV Emp Table"),
              1);
    EXPECT_TRUE(errors.contains("Cannot analyze the data downloaded. Proceeding to next Call In "
                                "record."));
    EXPECT_TRUE(errors.contains("Cannot convert the Call In record downloaded "
                                "(\"2026-13-01T00:00:00Z\" is not a valid date and time). "
                                "Proceeding to next Call In record."));
    EXPECT_TRUE(errors.contains("MIRN Call In Log Id :4 ")) << "with the record's description";
}

TEST_F(HandlerEndToEndTest, ThePagesOfAHundredFollowTotalCount) {
    QJsonArray landLine, mobile;
    for (int id = 1; id <= 250; ++id)
        landLine.append(LandLine(id, 101 + id % 3));
    for (int id = 1001; id <= 1150; ++id)
        mobile.append(Mobile(id, 101 + id % 3));
    Install(landLine, mobile);
    RunOnePass();

    // 250 after "0": 100 of them; 150 after 100: 100; 50 after 200: 50.
    EXPECT_EQ(RequestedLastIds("GetLandLineCallList"), QStringList({"0", "100", "200"}));
    // 150 after "0": 100 of them, then 50 after 1100.
    EXPECT_EQ(RequestedLastIds("GetCheckInOrOutList"), QStringList({"0", "1100"}));
    const QStringList landLineIds =
        RowValues("MirnLandLineCallInId").filter(QRegularExpression("."));
    const QStringList mobileIds = RowValues("MirnGpsPatrolLogId").filter(QRegularExpression("."));
    EXPECT_EQ(landLineIds.size(), 250);
    EXPECT_EQ(QSet<QString>(landLineIds.begin(), landLineIds.end()).size(), 250);
    EXPECT_EQ(mobileIds.size(), 150);
    EXPECT_EQ(landLineIds.last(), "250");
    EXPECT_EQ(Positions("LastLandLineCallId"), "250|250");
    EXPECT_EQ(Positions("LastGpsPatrolId"), "1150|1150");
}

TEST_F(HandlerEndToEndTest, DownloadFailuresAreLoggedWithTheirPrefixes) {
    const struct {
        const char* What;
        QJsonObject Fault;
        QStringList ErrorLines;
        QStringList MobileRequests;
        QString LastLine;
        int Rows;
    } cases[] = {
        {"the service answers with an error",
         {{"target", "lists"},
          {"kind", "httpError"},
          {"message", "Service down"},
          {"details", "maintenance"}},
         {"Fail to download Land Line Call In data: Service down",
          "Fail to download RCheckin data: Service down,Details:maintenance"},
         {"0"},
         PassEnded,
         0},
        // A page that is no list ends its own list's cycle; the mobile list still runs.
        {"a land-line page that is not JSON",
         PageFault("landLine", "<html>busy</html>"),
         {"Exception Error in ProcessCallMainLine : The data downloaded is not JSON"},
         {"0"},
         PassEnded,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Install({LandLine(1, 101)}, {Mobile(11, 101)});
        ASSERT_TRUE(FSim->AddFault(c.Fault));
        RunOnePass(c.LastLine);
        const QString errors = LogText("Error");
        for (const QString& line : c.ErrorLines)
            EXPECT_TRUE(errors.contains(line)) << line.toStdString() << "\n"
                                               << errors.toStdString();
        EXPECT_EQ(RequestedLastIds("GetCheckInOrOutList"), c.MobileRequests);
        EXPECT_EQ(Rows().size(), c.Rows);
        EXPECT_EQ(Positions("LastLandLineCallId"), "0|");
    }
}

TEST_F(HandlerEndToEndTest, ARowThatCannotBePostedIsACriticalErrorThatStopsTheRun) {
    Install({LandLine(1, 101), LandLine(2, 102), LandLine(3, 103)}, {Mobile(11, 101)});
    ExecOnJexMstL("CREATE TRIGGER refuse BEFORE INSERT ON LocalJEXMaster WHEN NEW.EmpId = 102 "
                  "BEGIN SELECT RAISE(ABORT, 'the disk refuses the row'); END");
    // Without a display nobody would see the critical-error panel: the run ends by itself.
    StartHandler();
    EXPECT_EQ(WaitForExit(), 3) << FOutput.toStdString();

    const QString errors = LogText("Error");
    EXPECT_TRUE(errors.contains("Exception Error in WriteToJexMstL : ")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("the disk refuses the row"));
    EXPECT_TRUE(errors.contains("Critical Error detected :"));
    EXPECT_TRUE(errors.contains("Posting to JexMstL Database"));
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1"}));
    EXPECT_EQ(Positions("LastLandLineCallId"), "1|1");
    EXPECT_EQ(RequestedLastIds("GetCheckInOrOutList"), QStringList()) << "the run stopped";
    EXPECT_FALSE(LogText("Normal").contains("Call In Log Id :3 "));
    const QString normal = LogText("Normal");
    EXPECT_TRUE(normal.contains("Line Types Logged : Error Lines: ")) << "the counts";
    EXPECT_TRUE(normal.trimmed().endsWith("MIRN WEB Handler Ended **** UnExpectedly ****"))
        << normal.toStdString();
}

TEST_F(HandlerEndToEndTest, NoPageIsRequestedWithoutEndAndNoRecordIsStoredTwice) {
    Install({LandLine(1, 101), LandLine(2, 102)}, {});
    // Every mobile page holds only an item that cannot be read.
    ASSERT_TRUE(FSim->AddFault(PageFault(
        "gpsPatrol", QJsonObject{{"totalCount", 150}, {"items", QJsonArray{QJsonValue::Null}}})));
    RunOnePass();
    EXPECT_EQ(RequestedLastIds("GetCheckInOrOutList"), QStringList({"0"}));
    EXPECT_TRUE(LogText("Error").contains("No RCheckin record of the page could be read or "
                                          "finished; the page is not requested again before the "
                                          "next Process."));

    // A run that ended after posting its rows but before storing their positions: the next
    // run meets the same records again.
    ASSERT_TRUE(FSim->Reset());
    SetPositions("0", "0");
    RunOnePass();
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2"}));
    EXPECT_EQ(LogText("Normal").count("; it is not written again."), 2);
    EXPECT_EQ(Positions("LastLandLineCallId"), "2|2");
}

// Names from the service with every kind of line break and a NUL: the rows hold them as
// sent (in the fields' code page), and no log line starts other than with a stamp or the
// continuation indentation.
TEST_F(HandlerEndToEndTest, NamesFromTheServiceCannotForgeLogLines) {
    const QString forged = "[Sat 01Jan2000 00:00:00] <Error>: forged";
    const QStringList firstNames = {"Ann\n" + forged, "Bea\r" + forged, "Cy\r\n" + forged,
                                    "Di" + QString(QChar(0x2028)) + forged,
                                    "Ed" + QString(QChar(0)) + "x"};
    QJsonArray calls;
    for (int i = 0; i < firstNames.size(); ++i) {
        QJsonObject call = LandLine(i + 1, 101 + i % 3);
        call.insert("firstName", firstNames.at(i));
        call.insert("lastName", "Lee\n" + forged);
        calls.append(call);
    }
    Install(calls, {});
    RunOnePass();

    tbsql::Connection db(FProgram->DataDir() + "JexMstL.dat", tbsql::OpenMode::ReadOnly);
    tbsql::Statement names(db, "SELECT EmpFirstName, EmpLastName FROM LocalJEXMaster ORDER BY "
                               "MirnLandLineCallInId");
    QStringList stored;
    while (names.Step()) {
        EXPECT_EQ(names.Column(1).toString(), "Lee\n" + forged);
        stored << names.Column(0).toString();
    }
    // As sent, in the fields' code page: U+2028 is not in it.
    QStringList expected = firstNames;
    expected[3] = "Di?" + forged;
    EXPECT_EQ(stored, expected);

    static const QRegularExpression stamped(R"(^\[\w{3} \d\d\w{3}\d{4} \d\d:\d\d:\d\d\] )");
    const QString continuation(27, QLatin1Char(' '));
    for (const char* kind : {"Normal", "Error", "Warning"}) {
        const QDir logs(FProgram->ExeDir() + "Logs");
        for (const QString& name : logs.entryList({QStringLiteral("*_%1.Log").arg(kind)})) {
            QFile file(logs.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
            // The title block: the rule, six lines of information and an empty line.
            ASSERT_GE(lines.size(), 8);
            lines = lines.mid(8);
            lines.removeLast(); // after the last CR LF
            for (const QString& line : lines)
                EXPECT_TRUE(line.contains(stamped) || line.startsWith(continuation))
                    << name.toStdString() << ": " << line.toStdString();
        }
    }
    const QString normal = LogText("Normal");
    EXPECT_GE(normal.count(forged), 9) << normal.toStdString();
    EXPECT_TRUE(normal.contains("Name: Ed<NUL>x Lee")) << normal.toStdString();
}

// A backlog in both lists, the handler killed (SIGKILL) at random moments while it works and
// started again each time: in the end every record is in the table exactly once and both
// positions are at the last records.
TEST_F(HandlerEndToEndTest, KilledAgainAndAgainItStoresEveryRecordExactlyOnce) {
    QJsonArray landLine, mobile;
    for (int id = 1; id <= 1000; ++id) {
        landLine.append(LandLine(id, 101 + id % 3));
        mobile.append(Mobile(1000 + id, 101 + id % 3));
    }
    Install(landLine, mobile);
    std::mt19937 random(20260115); // fixed: a failure can be run again the same way
    std::uniform_int_distribution<int> recordsBeforeKill(5, 100);
    std::uniform_int_distribution<int> msAfterTheRecord(0, 20); // anywhere in the next record
    for (int kill = 1; kill <= 20; ++kill) {
        SCOPED_TRACE(kill);
        StartHandler();
        // Kill while records are being stored: after a random number of them.
        ASSERT_TRUE(WaitForOutput(Processed, recordsBeforeKill(random))) << FOutput.toStdString();
        FHandler->waitForFinished(msAfterTheRecord(random));
        ASSERT_EQ(FHandler->state(), QProcess::Running);
        FHandler->kill();
        ASSERT_TRUE(FHandler->waitForFinished(10000));
    }
    const qsizetype rowsBeforeLastRun = Rows().size();
    RunOnePass();

    EXPECT_LT(rowsBeforeLastRun, 2000) << "the last run still had records to store";
    QStringList keys;
    for (const Row& row : Rows())
        keys << row["MirnLandLineCallInId"] + '/' + row["MirnGpsPatrolLogId"];
    const QSet<QString> distinct(keys.begin(), keys.end());
    EXPECT_EQ(keys.size(), 2000);
    EXPECT_EQ(distinct.size(), 2000) << "a record was stored twice";
    EXPECT_TRUE(distinct.contains("1000/") && distinct.contains("/2000"));
    EXPECT_EQ(Positions("LastLandLineCallId"), "1000|1000");
    EXPECT_EQ(Positions("LastGpsPatrolId"), "2000|2000");
    // How often a kill came between a post and the stored position (varies from run to run).
    RecordProperty("RecordsMetAgain",
                   int(LogText("Normal").count(QStringLiteral("; it is not written again."))));
}

// ---- The window of the handler with its real cycles ------------------------------------------

namespace {

class RealCyclesTest : public SimMainFormTest {
protected:
    // The simulator serves the lists; the settings point at it; the window runs its real
    // cycles for one pass, on the real clock (the web client waits for real sockets).
    void RunOnePass(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols) {
        ServeFromSim(landLineCalls, gpsPatrols);
        SetIniStr(CompanySysIniFileName(), CompanySysIniSection(), "LastLandLineCallId", "0");
        SetIniStr(CompanySysIniFileName(), CompanySysIniSection(), "LastGpsPatrolId", "0");
        FForm->OnRestartCheck = [this] { // the pass got past its download step
            ++FRestartChecks;
            FForm->CancelBtn->click();
        };
        platform::SystemClock realClock;
        platform::ScopedClock clockScope(realClock);
        RunUntilIdle();
    }

    int FRestartChecks = 0;
};

} // namespace

TEST_F(RealCyclesTest, TheStatisticsAndTheStoredPositionsFollowEachRecord) {
    // Both stored positions as each record comes up, and after the last one.
    QStringList landLinePositions, mobilePositions;
    const auto positions = [this](const char* key) {
        return GetIniStr(CompanySysIniFileName(), CompanySysIniSection(), key) + '|' +
               GetIniStr(LastUsedDataIniFullFileName, "MIRNWebHandler", key);
    };
    FForm->OnStatusAndLog = [&](const QString& text) {
        if (text.startsWith("Processing Call In record"))
            landLinePositions << positions("LastLandLineCallId");
        if (text.startsWith("Processing RCheckin record"))
            mobilePositions << positions("LastGpsPatrolId");
    };
    RunOnePass(
        {LandLine(1, 101), LandLine(2, 999), LandLine(3, 102, "not a time"), LandLine(4, 103)},
        {Mobile(11, 101), Mobile(12, QJsonValue::Undefined)});
    EXPECT_EQ(FRestartChecks, 1);
    // Read: the records of known employees; failed: the one whose time cannot be converted.
    EXPECT_EQ(FForm->ReadTimesLb->text(), "4");
    EXPECT_EQ(FForm->SuccTimesLb->text(), "3");
    EXPECT_EQ(FForm->FailTimesLb->text(), "1");
    EXPECT_EQ(FForm->CallerNameLb->text(), "Baker, Bob");
    EXPECT_EQ(TableRows(FProgramFolder.DataDir(), "LocalJEXMaster").size(), 3);
    // The record whose time cannot be converted (3) leaves the position behind it.
    landLinePositions << positions("LastLandLineCallId");
    mobilePositions << positions("LastGpsPatrolId");
    EXPECT_EQ(landLinePositions, QStringList({"0|", "1|1", "2|2", "2|2", "4|4"}));
    EXPECT_EQ(mobilePositions, QStringList({"0|", "12|12"}));
}

TEST_F(RealCyclesTest, ACriticalErrorWhilePostingStopsTheLoop) {
    tbsql::Connection(FProgramFolder.DataDir() + "JexMstL.dat", tbsql::OpenMode::ReadWrite)
        .Exec("CREATE TRIGGER refuse BEFORE INSERT ON LocalJEXMaster WHEN NEW.EmpId = 102 "
              "BEGIN SELECT RAISE(ABORT, 'the disk refuses the row'); END");
    RunOnePass({LandLine(1, 101), LandLine(2, 102), LandLine(3, 103)}, {Mobile(11, 101)});
    EXPECT_FALSE(FForm->ActivityLoopRunning());
    EXPECT_EQ(FRestartChecks, 0) << "the pass ended after its download step";
    EXPECT_EQ(FForm->FailMsgPanel->text(), "Critical Error - See Log");
    EXPECT_EQ(FForm->ReadTimesLb->text(), "2");
    EXPECT_EQ(FForm->SuccTimesLb->text(), "1");
    EXPECT_EQ(FForm->FailTimesLb->text(), "1");
    EXPECT_EQ(CountLogLines("Checking MIRN Web for RCheckIn"), 0);
}
