// Tests of the restarter program.
#include "process_fixture.h"

#include "platform/bus.h"
#include "platform/process.h"

#include <QElapsedTimer>
#include <QProcess>

#include <memory>

namespace {

// The third argument of every valid restarter call; RestarterCommandLine in the launch tests
// appends this same text.
const QString Purpose = QStringLiteral("Clean up and renew process");

// Each test gets a temporary folder and a bus in the test bus folder. Listener processes open
// windows on that bus, and the restarter looks them up there.
class RestarterTest : public ::testing::Test {
protected:
    RestarterTest() : FBus(TestBusFolder()) {}

    // Runs the restarter with the arguments as it receives them, to its end.
    struct TRun {
        // Stays -1 when the restarter does not finish within 30 s or ends abnormally, so a hang or
        // crash never passes as an exit code.
        int ExitCode = -1;
        QString Out, Err;
    };
    static TRun RunRestarter(QProcess& p, const QStringList& args) {
        p.start(QStringLiteral(TAVL_RESTARTER_EXE), args);
        return Finish(p);
    }
    // Output is read even after a timeout, so the assertion messages can show what the restarter
    // printed so far.
    static TRun Finish(QProcess& p) {
        TRun run;
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
            run.ExitCode = p.exitCode();
        run.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
        run.Err = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

    // A window with the caption in a process of its own, which ends at its first message.
    std::unique_ptr<QProcess> StartWindow(const QString& caption, qint64& handle) {
        // The listener gets a class, the caption and 1. The handle stays 0 if no line arrives
        // within 20 s, which callers check with ASSERT_GT.
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(TAVL_BUS_LISTENER_EXE),
                 {QStringLiteral("TJEXCallHandlerMainForm"), caption, QStringLiteral("1")});
        handle = 0;
        if (p->waitForReadyRead(20000))
            handle = p->readLine().trimmed().mid(6).toLongLong();
        return p;
    }
    // True only if message 1 is posted and the listener then exits within 20 s.
    bool CloseWindow(QProcess& p, qint64 handle) {
        QString error;
        return FBus.Post(handle, platform::TMsg{1, 0, 0}, error) && p.waitForFinished(20000);
    }

    // The restarter's first argument for the argument script: its path, then its command line.
    QString ScriptLine(QString& out) {
        // Gives "script script "a b" /CHAINED": the program to start, then a full command line
        // that repeats the program as its first word. out receives the path the script writes to.
        out = FTemp.FilePath(QStringLiteral("out.txt"));
        const QString script = WriteArgumentScript(FTemp, QStringLiteral("handler.sh"), out);
        return script + QLatin1Char(' ') + script + QStringLiteral(R"( "a b" /CHAINED)");
    }

    TempFolder FTemp;
    platform::MessageBus FBus;
};

// Each case must exit with 2 and point to --help. The cases are: no arguments; two arguments
// without a purpose; a wait of 0 s; a non-numeric wait; a blank command line.
TEST_F(RestarterTest, RefusesWrongArguments) {
    const QList<QStringList> cases{
        {},
        {QStringLiteral("prog prog"), QStringLiteral("title")},
        {QStringLiteral("--wait-secs"), QStringLiteral("0"), QStringLiteral("p"),
         QStringLiteral("t"), Purpose},
        {QStringLiteral("--wait-secs"), QStringLiteral("x"), QStringLiteral("p"),
         QStringLiteral("t"), Purpose},
        {QStringLiteral(" "), QStringLiteral("t"), Purpose},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u'|').toStdString());
        QProcess p;
        const TRun run = RunRestarter(p, args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Try --help"))) << run.Err.toStdString();
    }
}

TEST_F(RestarterTest, WaitsUntilTheWindowIsGoneThenStartsTheCommandLine) {
    qint64 handle = 0;
    const auto window = StartWindow(QStringLiteral("TAVL - MIRN WEB Handler"), handle);
    ASSERT_GT(handle, 0);
    QString out;
    QProcess restarter;
    // The title is compared as the bus compares captions: ASCII letter case ignored.
    restarter.start(QStringLiteral(TAVL_RESTARTER_EXE),
                    {QStringLiteral("--wait-secs"), QStringLiteral("20"), ScriptLine(out),
                     QStringLiteral("tavl - mirn web handler"), Purpose});

    // For 700 ms the restarter must keep running, and the script must not have written anything
    // yet.
    EXPECT_FALSE(restarter.waitForFinished(700)) << "it must wait while the window is there";
    EXPECT_FALSE(QFile::exists(out));
    ASSERT_TRUE(CloseWindow(*window, handle));

    // Once the window is gone, the restarter exits 0 and the script records its own path, "a b"
    // and /CHAINED. The second copy of the path in ScriptLine became the script's first argument.
    const TRun run = Finish(restarter);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(FileLines(out), (QStringList{FTemp.FilePath(QStringLiteral("handler.sh")),
                                           QStringLiteral("a b"), QStringLiteral("/CHAINED")}));
}

// With a 1 s bound and the window kept open, the restarter exits 1 after at least 1000 ms. Its
// message names the caption and the listener's pid.
TEST_F(RestarterTest, GivesUpWhenTheWindowStaysBeyondTheBound) {
    qint64 handle = 0;
    const auto window = StartWindow(QStringLiteral("Stuck Handler"), handle);
    ASSERT_GT(handle, 0);
    QString out;
    QProcess restarter;
    QElapsedTimer timer;
    timer.start();
    const TRun run =
        RunRestarter(restarter, {QStringLiteral("--wait-secs"), QStringLiteral("1"),
                                 ScriptLine(out), QStringLiteral("Stuck Handler"), Purpose});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("gave up after 1 s: the window \"Stuck Handler\" "
                                                "(process %1) has not ended")
                                     .arg(window->processId())))
        << run.Err.toStdString();
    // The script never runs, neither at the give-up nor after the window closes later.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(CloseWindow(*window, handle));
    EXPECT_FALSE(QFile::exists(out));
}

// The .win file has a class and a caption but nothing listening. Had the restarter waited on it,
// it would have given up with 1 after 20 s. Exit code 3 shows it went on to the start, which then
// failed on the missing folder.
TEST_F(RestarterTest, StaleWindowFilesDoNotHoldItAndAFailedStartIsReported) {
    // The files of a window whose program died: nobody listens on the socket.
    QFile win(FBus.Folder() + QStringLiteral("/999999.win"));
    ASSERT_TRUE(win.open(QIODevice::WriteOnly));
    win.write("TJEXCallHandlerMainForm\nDead Handler\n");
    win.close();
    const QString missing = FTemp.FilePath(QStringLiteral("gone/handler"));

    QProcess restarter;
    const TRun run = RunRestarter(restarter, {QStringLiteral("--wait-secs"), QStringLiteral("20"),
                                              missing + QLatin1Char(' ') + missing,
                                              QStringLiteral("Dead Handler"), Purpose});
    // Removed before the checks, so a failing test leaves no stale window for later tests.
    QFile::remove(win.fileName());
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(run.Err.contains(
        QStringLiteral("cannot start \"%1\": Path not found (error no 3: ").arg(missing)))
        << run.Err.toStdString();
}

TEST_F(RestarterTest, AProgramRestartsItselfAfterItHasEnded) {
    // The host launches the restarter with the restart command line, closes its window and
    // then takes a while to end: the new copy must start only after the old one has ended,
    // also when the window was gone before the restarter first looked (the old program is
    // then known only as the restarter's starter).
    const struct {
        const char* Case;
        // Passed to the host as LINGER_MS: 300 keeps the window open for 300 ms after launching
        // the restarter, and -1 closes it before the launch.
        const char* LingerMs;
    } cases[] = {{"window seen", "300"}, {"window closed before the launch", "-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Each case uses its own marker file, so its host begins as a first start.
        const QString marker = FTemp.FilePath(QStringLiteral("marker %1.txt").arg(c.LingerMs));
        QProcess host;
        host.setStandardOutputFile(FTemp.FilePath(QStringLiteral("host.out")));
        host.setStandardErrorFile(FTemp.FilePath(QStringLiteral("host.err")));
        host.start(QStringLiteral(TAVL_RESTART_HOST_EXE),
                   {marker, QStringLiteral("Restart Host Window"), QLatin1String(c.LingerMs),
                    QStringLiteral("600")});
        ASSERT_TRUE(host.waitForStarted(20000));
        const QString first = QString::number(host.processId());
        // Only the first host is a QProcess here. The restarter starts the second copy, so the
        // test can only poll the marker.
        ASSERT_TRUE(host.waitForFinished(20000));
        EXPECT_EQ(host.exitCode(), 0);

        // Four lines are expected: start and end of the first copy, then start and end of the
        // second.
        const bool restarted = WaitUntil([&] { return FileLines(marker).size() >= 4; });
        const QString log = QString::fromUtf8(FTemp.Read(QStringLiteral("host.out")) +
                                              FTemp.Read(QStringLiteral("host.err")));
        ASSERT_TRUE(restarted) << FileLines(marker).join(u'\n').toStdString() << "\n"
                               << log.toStdString();
        const QStringList lines = FileLines(marker);
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("start ") + first);
        // "end" of the first copy must come before "start" of the second; this shows the restart
        // waited for the old process to finish.
        EXPECT_EQ(lines[1], QStringLiteral("end ") + first);
        ASSERT_TRUE(lines[2].startsWith(QStringLiteral("start ")));
        const QString second = lines[2].mid(6);
        EXPECT_NE(second, first);
        EXPECT_EQ(lines[3], QStringLiteral("end ") + second);
        EXPECT_TRUE(log.contains(QStringLiteral("restarting"))) << log.toStdString();
    }
}

} // namespace
