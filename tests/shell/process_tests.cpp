// The real handler program, run as the family runs it: offscreen, on a private bus.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "listening_window.h"
#include "program_folder.h"
#include "tables_fixture.h"
#include "temp_folder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>

#include <sys/resource.h>

#include <functional>
#include <memory>

namespace {

class HandlerProcessTest : public ::testing::Test {
protected:
    // Every test starts with a program folder that holds the handler's tables.
    HandlerProcessTest() { InstallHandlerTables(FProgramDir); }
    // Kills any handler still running and waits up to 5 s for each. A failed test would otherwise
    // leave a process on the bus for the tests after it.
    ~HandlerProcessTest() override {
        for (auto& p : FProcesses) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // openFiles > 0 lowers the child's limit of open files to that many.
    QProcess& StartHandler(int openFiles = 0) {
        auto p = std::make_unique<QProcess>();
        // Standard output and standard error come through one channel, so `WaitForOutput` and
        // `Finish` see all messages in order.
        p->setProcessChannelMode(QProcess::MergedChannels);
        if (openFiles > 0) {
            // The modifier runs in the child before the program starts. Setting soft and hard
            // limits to the same value keeps the handler from raising its own limit.
            p->setChildProcessModifier([openFiles] {
                const rlimit limit{rlim_t(openFiles), rlim_t(openFiles)};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        p->start(QStringLiteral(TAVL_HANDLER_EXE),
                 {QStringLiteral("--program-dir"), FProgramDir.ExeDir(),
                  QStringLiteral("-platform"), QStringLiteral("offscreen")});
        // The fixture owns each process. The reference returned stays valid because the `QProcess`
        // lives on the heap behind a `unique_ptr`.
        FProcesses.push_back(std::move(p));
        return *FProcesses.back();
    }

    // Reads the process's output until it holds the text; false after 20 seconds.
    static bool WaitForOutput(QProcess& p, QString& output, const QString& text) {
        // Polls in 100 ms steps for up to 20 seconds. Output is added to the caller's string, so
        // later calls with the same string still see text read earlier.
        QDeadlineTimer deadline(20000);
        while (!output.contains(text) && !deadline.hasExpired()) {
            p.waitForReadyRead(100);
            output += QString::fromUtf8(p.readAll());
        }
        return output.contains(text);
    }

    static int Finish(QProcess& p, QString& output) {
        // Whatever output is still buffered is read even when the wait timed out, so failure
        // messages carry it.
        const bool finished = p.waitForFinished(20000);
        output += QString::fromUtf8(p.readAll());
        // A time-out or a crash gives -1, so it cannot be taken for any real exit code.
        return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static QString LastLine(const QString& output) {
        // Trimming first keeps a trailing newline from making the last line empty.
        const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
        return lines.isEmpty() ? QString() : lines.last().trimmed();
    }

    // The lines of the run's one log file of the kind ("Normal", "Error", "Warning").
    QStringList LogFileLines(const char* kind) const {
        const QDir logs(FProgramDir.ExeDir() + QStringLiteral("Logs"));
        // The name holds a varying part matched by `*`. Exactly one file of the kind must match;
        // none or several give an empty list, which fails a size check in the caller.
        const QStringList files =
            logs.entryList({QStringLiteral("MnHn_Current_*_%1.Log").arg(kind)}, QDir::Files);
        if (files.size() != 1)
            return {};
        QFile file(logs.filePath(files.first()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Log lines end in CRLF. Empty pieces, such as the one after the final line break, are
        // dropped.
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    ProgramFolder FProgramDir;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

// The line that shows the download loop has begun. Tests wait for it before acting, and runs that
// must stop early must never print it.
const QString LoopRunning = QStringLiteral("Process started... connecting to: ");
// Enough for the handler at work (about 20 open at rest), too few for all the bus connections
// the window would hold: a test runs it out of descriptors quickly.
constexpr int HandlerOpenFiles = 40;

TEST_F(HandlerProcessTest, TheEncodedPasswordReadsBackAsTyped) {
    QProcess encoder;
    encoder.start(QStringLiteral(TAVL_HANDLER_EXE), {QStringLiteral("--encode-password")});
    ASSERT_TRUE(encoder.waitForStarted(20000));
    // A non-ASCII letter and a space check that the encoder reads its input as UTF-8 and keeps the
    // whole line.
    encoder.write("pässwort 1\n");
    encoder.closeWriteChannel();
    ASSERT_TRUE(encoder.waitForFinished(20000));
    EXPECT_EQ(encoder.exitCode(), 0);
    const QString stored = QString::fromUtf8(encoder.readAllStandardOutput()).trimmed();
    QString password, error;
    // `Decrypt` must turn the stored form back into the exact typed text.
    ASSERT_TRUE(Decrypt(stored, password, error)) << error.toStdString();
    EXPECT_EQ(password, QStringLiteral("pässwort 1"));
}

// Replaces the main INI file's text.
void WriteMainIni(const ProgramFolder& p, const QByteArray& text) {
    // The file is removed first so the new text replaces the old entirely.
    QFile::remove(p.MainIni());
    QFile ini(p.MainIni());
    // A failed `ASSERT` here returns from this helper only, but still fails the running test.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
}

// Puts the text before the main INI file's own, where its keys win (the first of a key counts).
void AppendToMainIni(const ProgramFolder& p, const QByteArray& text) {
    QFile ini(p.MainIni());
    ASSERT_TRUE(ini.open(QIODevice::ReadWrite));
    // Reads the whole file, then rewrites it from the start with the new text in front. The file
    // only grows, so no old bytes remain past the end.
    QByteArray all = ini.readAll();
    ini.seek(0);
    ini.write(text + all);
}

TEST_F(HandlerProcessTest, AnUnusableInstallationEndsTheStartWithItsMessage) {
    const QString programHint = QStringLiteral("On this system: lay out a program folder with "
                                               "scripts/make-program-folder.sh DIR");
    const struct {
        const char* what;
        std::function<void(const ProgramFolder&)> spoil;
        QString message;
    } cases[] = {
        {"no main INI file", [](const ProgramFolder& p) { QFile::remove(p.MainIni()); },
         QStringLiteral("Unable to locate Main\nini file:") + "%1TAVL.INI\n" +
             "Run setup to reinstall the program correctly.\n" + programHint},
        {"a main INI file that is not settings",
         [](const ProgramFolder& p) {
             // The length is given explicitly because the bytes hold NULs, which would otherwise
             // end the literal early.
             WriteMainIni(p, QByteArray("\x7f"
                                        "ELF\0\0garbage",
                                        12));
         },
         "The main INI file %1TAVL.INI cannot be read as settings: it holds binary data.\n" +
             programHint},
        {"no data path",
         [](const ProgramFolder& p) {
             // A main INI file with web settings but no data path, so the start stops at the data
             // path.
             WriteMainIni(p, "[Global]\r\nMirnWebIdlTime=2\r\n[URL]\r\nIP=http://127.0.0.1:9\r\n");
         },
         QStringLiteral("Unable read System Data Path in\nini file:")},
        {"no system variables",
         [](const ProgramFolder& p) { QFile::remove(p.DataDir() + QStringLiteral("TAVLSys.ini")); },
         QStringLiteral("Unable to locate System Variables\nini file:")},
        {"no version file",
         [](const ProgramFolder& p) { QFile::remove(p.ExeDir() + QStringLiteral("Version.INI")); },
         QStringLiteral("Unable to locate Version\nini file:%1Version.ini\n") +
             "Run setup to reinstall the program correctly.\n" + programHint},
        {"no web address", [](const ProgramFolder& p) { AppendToMainIni(p, "[URL]\r\nIP=\r\n"); },
         "The MIRN web address, key \"IP\" of section [URL] in %1TAVL.INI, is missing."},
        {"a web address that is not http",
         [](const ProgramFolder& p) { AppendToMainIni(p, "[URL]\r\nIP=ftp://mirn\r\n"); },
         "key \"IP\" of section [URL] in %1TAVL.INI, (ftp://mirn) is not an http or https "
         "address."},
        {"a password typed as it is",
         [](const ProgramFolder& p) { AppendToMainIni(p, "[User]\r\npwd=hello\r\n"); },
         "The key \"pwd\" of section [User] in %1TAVL.INI cannot be read: \"hello\" is not a "
         "run of numbers each followed by \".\".\nIt holds the password in its stored form: "
         "write the output of tavl-mirn-handler --encode-password there."},
    };
    // Each case gets a fresh program folder, so one case's damage does not carry into the next.
    for (const auto& c : cases) {
        ProgramFolder program;
        c.spoil(program);
        QProcess handler;
        handler.setProcessChannelMode(QProcess::MergedChannels);
        handler.start(QStringLiteral(TAVL_HANDLER_EXE),
                      {QStringLiteral("--program-dir"), program.ExeDir(),
                       QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QString output;
        // Every unusable installation ends the process normally with exit code 1.
        EXPECT_EQ(Finish(handler, output), 1) << c.what << "\n" << output.toStdString();
        // `%1` in the expected message stands for the program folder, which differs per run.
        EXPECT_TRUE(
            output.contains(QString(c.message).replace(QStringLiteral("%1"), program.ExeDir())))
            << c.what << "\n"
            << output.toStdString();
        // Messages must use plain line feeds, even where the INI files use CRLF.
        EXPECT_FALSE(output.contains(QLatin1Char('\r'))) << c.what;
        EXPECT_FALSE(output.contains(LoopRunning)) << c.what;
    }
}

// A folder that is not an installation (an empty one, the build's own folder) is left as it
// was: the start fails before anything is made there.
TEST_F(HandlerProcessTest, AFolderWithoutTheMainIniFileIsLeftUntouched) {
    TempFolder folder;
    folder.Write(QStringLiteral("notes.txt"), "kept\n");
    // Hidden entries are listed too, so any file created by the start would show up.
    const auto listing = [&folder] {
        return QDir(folder.Path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = listing();
    QProcess handler;
    handler.setProcessChannelMode(QProcess::MergedChannels);
    // Uses the `--program-dir=` form, a second spelling of the option that is tested here.
    handler.start(QStringLiteral(TAVL_HANDLER_EXE),
                  {QStringLiteral("--program-dir=") + folder.Path(), QStringLiteral("-platform"),
                   QStringLiteral("offscreen")});
    QString output;
    EXPECT_EQ(Finish(handler, output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Unable to locate Main"))) << output.toStdString();
    EXPECT_EQ(listing(), before);
}

// Without a display nobody sees the critical-error panel: the run ends after the log lines,
// the counts and the end line, with the status for a critical error.
TEST_F(HandlerProcessTest, ACriticalErrorWithoutADisplayEndsTheRunWithItsStatus) {
    // Each run removes one data file the handler needs, in a folder that is otherwise complete.
    for (const char* missing : {"JexMstL.dat", "qivsys.ini"}) {
        ProgramFolder program;
        InstallHandlerTables(program);
        QFile::remove(program.DataDir() + QString::fromLatin1(missing));
        QProcess handler;
        handler.setProcessChannelMode(QProcess::MergedChannels);
        handler.start(QStringLiteral(TAVL_HANDLER_EXE),
                      {QStringLiteral("--program-dir"), program.ExeDir(),
                       QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QString output;
        EXPECT_EQ(Finish(handler, output), TJEXCallHandlerMainForm::ExitCriticalError)
            << missing << "\n"
            << output.toStdString();
        // The critical error must come before the line-type counts, and the end line comes last of
        // all.
        const qsizetype critical = output.indexOf(QStringLiteral("Critical Error detected :"));
        const qsizetype counts =
            output.indexOf(QStringLiteral("Line Types Logged : Error Lines: "));
        EXPECT_GE(critical, 0) << missing;
        EXPECT_GT(counts, critical) << missing;
        EXPECT_TRUE(LastLine(output).endsWith(QStringLiteral("MIRN WEB Handler Ended **** "
                                                             "UnExpectedly ****")))
            << missing << "\n"
            << output.toStdString();
        EXPECT_FALSE(output.contains(LoopRunning)) << missing;
    }
}

TEST_F(HandlerProcessTest, AWaitEndMessageFromTheToolEndsTheRunningHandler) {
    QProcess& handler = StartHandler();
    QString output;
    // Waiting for the loop line ensures the handler's window exists before the tool looks it up.
    ASSERT_TRUE(WaitForOutput(handler, output, LoopRunning)) << output.toStdString();

    QProcess tool;
    // The tool finds the handler by window class and caption and posts the end-wait message to it.
    tool.start(QStringLiteral(TAVL_MSG_EXE),
               {QStringLiteral("post"), QStringLiteral("--class"),
                QStringLiteral("TJEXCallHandlerMainForm"), QStringLiteral("--caption"),
                QStringLiteral("TAVL - MIRN WEB Handler"),
                QStringLiteral("VYX_TAVL_End_CallHandler_Wait")});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    EXPECT_EQ(Finish(handler, output), 0) << output.toStdString();
    // Exactly one cancellation line, so the message was handled once.
    EXPECT_EQ(output.count(QStringLiteral(">>> User Cancelled the program (From Console (Wait "
                                          "Cancel Action))... program will stop running")),
              1)
        << output.toStdString();
    EXPECT_TRUE(LastLine(output).endsWith(QStringLiteral("MIRN WEB Handler Ended as Expected")))
        << output.toStdString();

    // The log files in the folder that TAVL.INI names say the same.
    for (const char* kind : {"Normal", "Error", "Warning"}) {
        const QStringList lines = LogFileLines(kind);
        ASSERT_GE(lines.size(), 2) << kind;
        // In each of the three logs, the next-to-last line holds the counts and the last holds the
        // normal end line.
        EXPECT_TRUE(lines.at(lines.size() - 2)
                        .contains(QStringLiteral("] Line Types Logged : Error Lines: ")))
            << kind;
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] MIRN WEB Handler Ended as Expected")))
            << kind;
    }
    // The cancellation is written to the normal log once.
    EXPECT_EQ(LogFileLines("Normal").filter(QStringLiteral("(Wait Cancel Action)")).size(), 1);
}

TEST_F(HandlerProcessTest, ATerminationSignalIsLoggedAsASessionEnd) {
    QProcess& handler = StartHandler();
    QString output;
    ASSERT_TRUE(WaitForOutput(handler, output, LoopRunning)) << output.toStdString();
    // `terminate` sends SIGTERM.
    handler.terminate(); // SIGTERM
    // The signal ends the run with exit code 0, yet the end line still says the run ended
    // unexpectedly.
    EXPECT_EQ(Finish(handler, output), 0) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("***** Windows System Ended the program")), 1);
    EXPECT_TRUE(
        LastLine(output).endsWith(QStringLiteral("MIRN WEB Handler Ended **** UnExpectedly ****")))
        << output.toStdString();
}

// The shared block is announced while the program starts, before its main window exists,
// with the handle of the application's own window on the bus.
TEST_F(HandlerProcessTest, TheStartUpAnnouncesTheSharedBlockWithTheApplicationsHandle) {
    QString error;
    // Registering the message name gives the id the handler's announcement will carry. Zero means
    // registration failed.
    const quint32 refresh = platform::DefaultBus().RegisterMessage(
        QStringLiteral("Ulmar Share Memory Data Refreshing."), error);
    ASSERT_NE(refresh, 0u) << error.toStdString();
    ListeningWindow listener;
    // The listener opens before the handler starts, so an announcement sent during start-up is not
    // missed.
    ASSERT_TRUE(listener.Open(error)) << error.toStdString();
    QProcess& handler = StartHandler();
    QString output;
    ASSERT_TRUE(WaitForOutput(handler, output, LoopRunning)) << output.toStdString();
    QDeadlineTimer deadline(10000);
    const auto announcement = [&] {
        for (const platform::TMsg& msg : listener.Received) {
            if (msg.Msg == refresh)
                return msg;
        }
        return platform::TMsg{};
    };
    // Keeps this process's events running until the announcement arrives, for up to 10 seconds.
    while (announcement().Msg == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const platform::TMsg msg = announcement();
    ASSERT_EQ(msg.Msg, refresh);
    // The first parameter is 0; the second carries the window handle.
    EXPECT_EQ(msg.WParam, 0);
    ASSERT_NE(msg.LParam, 0);

    // The handle is the running program's application window: listed while it runs, gone
    // with it.
    const auto applicationWindows = [&] {
        // Lists the handles of windows on the bus whose class is "TApplication".
        QList<qint64> handles;
        for (const platform::TBusWindowInfo& info : platform::DefaultBus().ListWindows()) {
            if (info.ClassName == QLatin1String("TApplication"))
                handles.append(info.Handle);
        }
        return handles;
    };
    EXPECT_TRUE(applicationWindows().contains(msg.LParam));
    handler.terminate();
    EXPECT_EQ(Finish(handler, output), 0) << output.toStdString();
    // After the handler has finished, its application window is no longer listed.
    EXPECT_FALSE(applicationWindows().contains(msg.LParam));
}

// Connections held open on the window's socket until the handler runs out of descriptors,
// then freed: the handler still hears the family. A second copy finds it and ends, and the
// end message ends it.
TEST_F(HandlerProcessTest, ConnectionsThatExhaustTheDescriptorsDoNotDeafenTheWindow) {
    // With at most 40 descriptors, the connections opened below use up the handler's supply
    // quickly.
    QProcess& handler = StartHandler(HandlerOpenFiles);
    QString output;
    ASSERT_TRUE(WaitForOutput(handler, output, LoopRunning)) << output.toStdString();
    const QString cls = QStringLiteral("TJEXCallHandlerMainForm");
    const QString caption = QStringLiteral("TAVL - MIRN WEB Handler");
    const qint64 window = platform::DefaultBus().FindWindow(cls, caption);
    ASSERT_NE(window, 0);
    // Each window's socket is named after its handle inside the bus folder.
    const QString socketPath =
        platform::DefaultBus().Folder() + QStringLiteral("/%1.sock").arg(window);

    const QString failed = QStringLiteral("Message bus: a connection cannot be taken");
    std::vector<std::unique_ptr<QLocalSocket>> held;
    // Opens connections one at a time, up to 200, reading output after each, until the handler
    // logs that it cannot take a connection. Each connect must still succeed on this side.
    while (held.size() < 200 && !output.contains(failed)) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(socketPath);
        ASSERT_TRUE(held.back()->waitForConnected(5000));
        handler.waitForReadyRead(20);
        output += QString::fromUtf8(handler.readAll());
    }
    // The loop may stop at 200 without the message, so its presence is checked separately.
    ASSERT_TRUE(WaitForOutput(handler, output, failed)) << output.toStdString();
    // Closing all held connections frees the handler's descriptors.
    held.clear();

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TAVL_HANDLER_EXE),
                 {QStringLiteral("--program-dir"), FProgramDir.ExeDir(),
                  QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QString secondOutput;
    // The second copy, with the same folder, finds the first through the bus and ends with 0. That
    // proves the first still answers after running out of descriptors.
    EXPECT_EQ(Finish(second, secondOutput), 0) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains(QStringLiteral("this copy ends")))
        << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains(LoopRunning)) << "the second copy must not download";

    QString error;
    const qint64 found = platform::DefaultBus().FindWindow(cls, caption);
    // The window found is still the first handler's, not one left by the second copy.
    EXPECT_EQ(found, window);
    // The end message is posted straight to the handle, and the handler must end normally.
    ASSERT_TRUE(platform::DefaultBus().Post(found, {JEXEndCallHandlerWait, 0, 0}, error))
        << error.toStdString();
    EXPECT_EQ(Finish(handler, output), 0) << output.toStdString();
    EXPECT_TRUE(LastLine(output).endsWith(QStringLiteral("MIRN WEB Handler Ended as Expected")))
        << output.toStdString();
    // The descriptor failure is logged once as an error and the recovery once.
    EXPECT_EQ(output.count(QStringLiteral("<Error>: ") + failed), 1) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("Message bus: connections are taken again")), 1)
        << output.toStdString();
}

// The first copy is a window of this test; a second copy of the program must bring it to the
// front with JEXRestore twice and end.
TEST_F(MainFormTest, ASecondCopyRestoresTheFirstTwiceAndEnds) {
    ProgramFolder programDir;
    InstallHandlerTables(programDir);
    int restores = 0;
    // Counts `JEXRestore` messages delivered to this test's form, which plays the first copy.
    auto hook = platform::InstallAppMessageHook([&](QObject* target, const platform::TMsg& msg) {
        if (target == FForm.get() && msg.Msg == JEXRestore)
            ++restores;
    });
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TAVL_HANDLER_EXE),
                 {QStringLiteral("--program-dir"), programDir.ExeDir(), QStringLiteral("-platform"),
                  QStringLiteral("offscreen")});
    // `PumpUntil` keeps this process's events running while the second copy works, so the form can
    // take the messages sent to it.
    ASSERT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    const QString output = QString::fromUtf8(second.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("this copy ends"))) << output.toStdString();
    EXPECT_FALSE(output.contains(LoopRunning)) << "the second copy must not download";
    ASSERT_TRUE(PumpUntil([&] { return restores >= 2; }));
    // Exactly two restores, no more arriving later than the second.
    EXPECT_EQ(restores, 2);
}

} // namespace
