// Tests of the launch routines.
#include "process_fixture.h"

#include "manual_clock.h"
#include "platform/bus.h"
#include "platform/cmdline.h"
#include "platform/process.h"
#include "platform/zexertns.h"
#include "scripted_ui.h"

#include <QProcess>

#include <csignal>

namespace {

// The running program as a test describes it; starting and the process questions go to the
// real service.
class DescribedProgram final : public platform::IProcesses {
public:
    // Reports the given path and arguments as this program's own. Start and the process questions
    // go to LinuxProcesses, so launches really happen.
    DescribedProgram(QString path, QStringList arguments)
        : FPath(std::move(path)), FArguments(std::move(arguments)) {}

    platform::TProcessStart Start(const QString& program, const QStringList& arguments) override {
        return FReal.Start(program, arguments);
    }
    QString ThisExecutablePath() const override { return FPath; }
    QStringList ThisArguments() const override { return FArguments; }
    qint64 ParentProcessId() const override { return FReal.ParentProcessId(); }
    QString ExecutableOf(qint64 id) const override { return FReal.ExecutableOf(id); }
    bool HasEnded(qint64 id) const override { return FReal.HasEnded(id); }

private:
    platform::LinuxProcesses FReal;
    QString FPath;
    QStringList FArguments;
};

// Returns the EChainError message from LaunchPgm1, or "(no error)" when the launch succeeds, so a
// missing raise shows up as a plain mismatch.
QString ChainErrorOf(const QString& commandLine) {
    try {
        LaunchPgm1(commandLine);
    } catch (const EChainError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// The message joins "Program Chaining Error :", the given text, the reason and "Error no: " with
// the code, separated by \r. Codes 0, 2, 3 and 11 have reasons of their own; 5 and -1 fall back to
// "Unknown error".
TEST(ChainError, MessageNamesTheCommandLineTheReasonAndTheCode) {
    const struct {
        int Code;
        const char* Reason;
    } cases[] = {
        {0, "Out of memory or system resources"}, {2, "File not found"}, {3, "Path not found"},
        {11, "Corrupt or invalid exe file"},      {5, "Unknown error"},  {-1, "Unknown error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        try {
            RaiseChainError(c.Code, QStringLiteral("Command Line: x y"));
            ADD_FAILURE() << "no error raised";
        } catch (const EChainError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Program Chaining Error :\rCommand Line: x y\r") +
                                       QLatin1String(c.Reason) + QStringLiteral("\rError no: ") +
                                       QString::number(c.Code));
        }
    }
}

// LaunchPgm1 uses the same format with "Command Line: " and the whole line. The codes are the ones
// StartCommandLine reports for a missing file, a missing folder and a non-program.
TEST(ChainError, LaunchOfAProgramThatCannotStartRaisesIt) {
    TempFolder temp;
    const QString missing = temp.FilePath(QStringLiteral("XRePgmRestarter.exe"));
    const QString noFolder = temp.FilePath(QStringLiteral("gone/XRePgmRestarter.exe"));
    const QString text = temp.Write(QStringLiteral("readme.txt"), "not a program\n");
    const struct {
        QString CommandLine;
        const char* Reason;
        int Code;
    } cases[] = {
        {missing + QStringLiteral(R"( "a b" "TAVL - MIRN WEB Handler")"), "File not found", 2},
        {noFolder, "Path not found", 3},
        {text + QStringLiteral(" x"), "Corrupt or invalid exe file", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CommandLine.toStdString());
        EXPECT_EQ(ChainErrorOf(c.CommandLine),
                  QStringLiteral("Program Chaining Error :\rCommand Line: ") + c.CommandLine +
                      QLatin1Char('\r') + QLatin1String(c.Reason) + QStringLiteral("\rError no: ") +
                      QString::number(c.Code));
    }
}

TEST(Launch, StartsTheProgramAndFillsTheRecord) {
    TempFolder temp;
    const QString out = temp.FilePath(QStringLiteral("out.txt"));
    const QString script = WriteArgumentScript(temp, QStringLiteral("prog.sh"), out);
    // Starts at -1, -1, so the checks below show that ProgramExecutor filled in both fields.
    TProcessRec rec{-1, -1};
    EXPECT_TRUE(ProgramExecutor(script + QStringLiteral(" /CHAINED"), 1, rec));
    EXPECT_GT(rec.ProcessId, 0);
    // ThreadId is set equal to ProcessId.
    EXPECT_EQ(rec.ThreadId, rec.ProcessId);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(FileLines(out), (QStringList{script, QStringLiteral("/CHAINED")}));
}

// Each quoted result must split back into exactly one argument equal to the text.
TEST(DblQuote, QuotesTextAsOneArgument) {
    const struct {
        const char* Text;
        const char* Quoted;
    } cases[] = {
        {"TAVL - MIRN WEB Handler", R"("TAVL - MIRN WEB Handler")"},
        {"", R"("")"},
        {"/opt/tavl/h /opt/tavl/h --program-dir /srv/p",
         R"("/opt/tavl/h /opt/tavl/h --program-dir /srv/p")"},
        {R"(a\b)", R"("a\b")"},
        // quotes inside and a backslash at the end would end the argument early
        {R"("/my dir/h" "/my dir/h")", R"("\"/my dir/h\" \"/my dir/h\"")"},
        {R"(C:\dir\)", R"("C:\dir\\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(DblQuoteStr(text), QString::fromUtf8(c.Quoted));
        EXPECT_EQ(platform::SplitArguments(DblQuoteStr(text)), QStringList{text});
    }
}

// The restart command line is the executable path, a blank and then every argument with argv[0]
// included, so the path appears twice. RestarterCommandLine joins the folder and
// XRePgmRestarter.exe without doubling the slash, then quotes the command line, the title and the
// purpose.
TEST(RestartLine, NamesTheProgramItsCommandLineTheTitleAndThePurpose) {
    DescribedProgram program(QStringLiteral("/opt/tavl/tavl-mirn-handler"),
                             {QStringLiteral("/opt/tavl/tavl-mirn-handler"),
                              QStringLiteral("--program-dir"), QStringLiteral("/srv/tavl"),
                              QStringLiteral("-platform"), QStringLiteral("offscreen")});
    const platform::ScopedProcesses scope(program);
    EXPECT_EQ(GetThisProgramExeWithParms(),
              QStringLiteral("/opt/tavl/tavl-mirn-handler /opt/tavl/tavl-mirn-handler "
                             "--program-dir /srv/tavl -platform offscreen"));
    EXPECT_EQ(RestarterCommandLine(QStringLiteral("/srv/tavl/"),
                                   QStringLiteral("TAVL - MIRN WEB Handler")),
              QStringLiteral("/srv/tavl/XRePgmRestarter.exe \"/opt/tavl/tavl-mirn-handler "
                             "/opt/tavl/tavl-mirn-handler --program-dir /srv/tavl -platform "
                             "offscreen\" \"TAVL - MIRN WEB Handler\" \"Clean up and renew "
                             "process\""));
}

TEST(RestartLine, SurvivesBlanksAndQuotesInPathsAndArguments) {
    const QString exe = QStringLiteral("/home/ops/TAVL Handler/tavl-mirn-handler");
    DescribedProgram program(
        exe, {exe, QStringLiteral("--program-dir"), QStringLiteral("/srv/a \"b\""), QString()});
    const platform::ScopedProcesses scope(program);
    EXPECT_EQ(GetThisProgramExeWithParms(),
              QStringLiteral(R"("/home/ops/TAVL Handler/tavl-mirn-handler" )"
                             R"("/home/ops/TAVL Handler/tavl-mirn-handler" --program-dir )"
                             R"("/srv/a \"b\"" "")"));

    // What the restarter receives, and what it makes of its first argument.
    const QString line =
        RestarterCommandLine(QStringLiteral("/home/ops/TAVL Handler"), QStringLiteral("T"));
    const QStringList restarter = platform::SplitArguments(
        line.mid(QStringLiteral("/home/ops/TAVL Handler/XRePgmRestarter.exe").size()));
    ASSERT_EQ(restarter.size(), 3);
    EXPECT_EQ(restarter[0], GetThisProgramExeWithParms());
    // SplitCommandLine turns the first argument back into the program followed by the full argv,
    // keeping the empty argument.
    EXPECT_EQ(platform::SplitCommandLine(restarter[0]),
              (QStringList{exe, exe, QStringLiteral("--program-dir"),
                           QStringLiteral("/srv/a \"b\""), QString()}));
    EXPECT_EQ(restarter[1], QStringLiteral("T"));
    EXPECT_EQ(restarter[2], QStringLiteral("Clean up and renew process"));
}

// Checked against the real running test process instead of DescribedProgram.
TEST(RestartLine, RepeatsTheCommandLineOfThisProgram) {
    EXPECT_EQ(GetThisProgramExeWithParms(),
              platform::QuoteProgramName(QCoreApplication::applicationFilePath()) +
                  QLatin1Char(' ') + platform::JoinCommandLine(StartedArguments()));
}

// ---- Waiting for a started program to come up -----------------------------------------------

class LaunchWaitTest : public ::testing::Test {
protected:
    // The scripted user interface collects any message the wait would show, and the bus is used to
    // find the started program's window.
    LaunchWaitTest() : FBus(TestBusFolder()) {}

    ScriptedUserInterface FUi;
    // Declared after FUi, so it is built after FUi and destroyed before it.
    platform::ScopedUserInterface FUiScope{FUi};
    platform::MessageBus FBus;
};

// With a 20000 ms bound, ProgramExecutorRtn returns true once the listener's window exists. No
// message is shown, and the window belongs to the process recorded in rec.
TEST_F(LaunchWaitTest, ReturnsOnceTheProgramShowsItsWindow) {
    const QString line =
        QStringLiteral(TAVL_BUS_LISTENER_EXE) + QStringLiteral(R"( TWaitClass "Waited For" 1)");
    TProcessRec rec;
    ASSERT_TRUE(ProgramExecutorRtn(line, 1, rec, 20000, true));
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();
    const qint64 window =
        FBus.FindWindow(QStringLiteral("TWaitClass"), QStringLiteral("Waited For"));
    ASSERT_NE(window, 0);
    EXPECT_EQ(platform::BusWindowProcessId(FBus, window), rec.ProcessId);
    QString error;
    // Message 1 ends the listener, so the test leaves no process running.
    EXPECT_TRUE(FBus.Post(window, platform::TMsg{1, 0, 0}, error)); // the listener then ends
    EXPECT_TRUE(WaitUntil([&] { return platform::Processes().HasEnded(rec.ProcessId); }));
}

// A script that ends without opening a window also makes the wait return true without a message.
// The process has already ended by the time it returns.
TEST_F(LaunchWaitTest, ReturnsWhenTheProgramEndsWithoutAWindow) {
    TempFolder temp;
    const QString out = temp.FilePath(QStringLiteral("out.txt"));
    TProcessRec rec;
    ASSERT_TRUE(ProgramExecutorRtn(WriteArgumentScript(temp, QStringLiteral("quick.sh"), out), 1,
                                   rec, 20000, true));
    EXPECT_TRUE(FUi.Messages.isEmpty());
    EXPECT_TRUE(platform::Processes().HasEnded(rec.ProcessId));
}

TEST_F(LaunchWaitTest, TellsWhenTheProgramDoesNotComeUpInTime) {
    // The timeout is reached without real waiting. One "Time out waiting for ... to load" message
    // is shown, the call still returns true, and the clock must stand between 1500 and 1600 ms.
    ManualClock clock; // each wait moves the clock on without sleeping
    const platform::ScopedClock clockScope(clock);
    TempFolder temp;
    const QString script = temp.Write(QStringLiteral("slow.sh"), "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TProcessRec rec;
    ASSERT_TRUE(ProgramExecutorRtn(script, 1, rec, 1500, true));
    EXPECT_EQ(FUi.Messages, QStringList{QStringLiteral("Time out waiting for ") + script +
                                        QStringLiteral(" to load")});
    EXPECT_GE(clock.WaitedMs(), 1500u);
    EXPECT_LT(clock.WaitedMs(), 1600u);
    ::kill(static_cast<pid_t>(rec.ProcessId), SIGTERM); // the program this test started
}

} // namespace
