// The command lines of every program of the build: the same conventions everywhere.
#include "platform/toolcli.h"
#include "temp_folder.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Name is the text the program must print in its version line and usage text, and Path is the
// executable that gets started.
struct TProgram {
    const char* Name;
    const char* Path;
};

// Every test below loops over this list, except the last one, which picks entries by index. So
// Programs[0], [1] and [4] must stay the handler, tavl-msg and the restarter. The bench pair is
// listed only when the build defines TAVL_BENCH_LOGGER_EXE.
const TProgram Programs[] = {
    {"tavl-mirn-handler", TAVL_HANDLER_EXE},
    {"tavl-msg", TAVL_MSG_EXE},
    {"tavl-tables", TAVL_TABLES_EXE},
    {"mirn-sim", TAVL_SIM_EXE},
    {"XRePgmRestarter.exe", TAVL_RESTARTER_EXE},
#ifdef TAVL_BENCH_LOGGER_EXE
    {"tavl_bench_logger", TAVL_BENCH_LOGGER_EXE},
    {"tavl_bench_drain", TAVL_BENCH_DRAIN_EXE},
#endif
};

struct TRun {
    // Stays -1 when the program has not finished within 20 seconds or ended abnormally, such as by
    // a signal, so every exit-code expectation then fails.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs the program in the empty folder, with its bus folder and every per-user folder inside
// it, so that whatever it makes shows up there.
class ToolCommandLineTest : public ::testing::Test {
protected:
    TRun Run(const TProgram& program, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each variable is set to a path inside the temporary folder named after the variable,
        // e.g. HOME becomes the folder's "HOME" entry, so anything written there shows up in
        // Made().
        for (const char* name : {"VYX_BUS_DIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "HOME"})
            env.insert(QString::fromLatin1(name), FFolder.FilePath(QString::fromLatin1(name)));
        env.insert(QStringLiteral("VYX_REGISTRY_FILE"), FFolder.FilePath(QStringLiteral("reg")));
        // Lets the Qt programs start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(FFolder.Path());
        p.start(QString::fromLatin1(program.Path), args);
        TRun run;
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit)
            run.ExitCode = p.exitCode();
        // Output is read even after a timeout or crash, so the failure messages still show
        // whatever the program printed.
        run.Out = QString::fromUtf8(p.readAllStandardOutput());
        run.Err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // Hidden entries are included, so an empty list means no file or folder was made, not even the
    // per-user folders the environment names.
    QStringList Made() const {
        return QDir(FFolder.Path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TempFolder FFolder;
};

TEST_F(ToolCommandLineTest, HelpAndVersionPrintAndCreateNothing) {
    for (const TProgram& program : Programs) {
        SCOPED_TRACE(program.Name);
        const TRun version = Run(program, {QStringLiteral("--version")});
        EXPECT_EQ(version.ExitCode, 0) << version.Err.toStdString();
        EXPECT_EQ(version.Out, QString::fromLatin1(program.Name) + QLatin1Char(' ') +
                                   platform::BuildVersion() + QLatin1Char('\n'));
        const TRun help = Run(program, {QStringLiteral("--help")});
        EXPECT_EQ(help.ExitCode, 0) << help.Err.toStdString();
        EXPECT_TRUE(
            help.Out.contains(QStringLiteral("Usage: ") + QString::fromLatin1(program.Name)))
            << help.Out.toStdString();
        EXPECT_TRUE(help.Out.contains(QStringLiteral("\nExit status:\n  ")));
        EXPECT_TRUE(help.Out.contains(QStringLiteral("  2  the command line is wrong")));
        // The folder is shared by the whole loop, so an entry left by any earlier program also
        // fails this check for every later one.
        EXPECT_EQ(Made(), QStringList());
    }
}

TEST_F(ToolCommandLineTest, AnUnknownOptionEndsWithStatusTwoAndAPointerToHelp) {
    for (const TProgram& program : Programs) {
        SCOPED_TRACE(program.Name);
        // The check only looks for 'frob, which fits both the bare option and the "=value"
        // spelling.
        for (const QString& option : {QStringLiteral("--frobnicate"), QStringLiteral("--frob=1")}) {
            const TRun run = Run(program, {option});
            EXPECT_EQ(run.ExitCode, 2) << option.toStdString();
            EXPECT_TRUE(run.Err.contains(QStringLiteral("Unknown option 'frob")))
                << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(QStringLiteral("Try --help"))) << run.Err.toStdString();
        }
        EXPECT_EQ(Made(), QStringList());
    }
}

// "--opt=value" means "--opt value"; Qt's own "-platform offscreen" stays the handler's.
TEST_F(ToolCommandLineTest, AnOptionTakesItsValueAfterAnEqualsSign) {
    // The values after '=' must reach the error message, showing that "--class=NoSuch" was split
    // into an option and its value. Status 3 is expected when no window matches.
    const TRun post = Run(Programs[1], {QStringLiteral("post"), QStringLiteral("--class=NoSuch"),
                                        QStringLiteral("--caption=None"), QStringLiteral("1")});
    EXPECT_EQ(post.ExitCode, 3) << post.Err.toStdString();
    EXPECT_TRUE(post.Err.contains(QStringLiteral("no window of class \"NoSuch\" with caption "
                                                 "\"None\"")));
    // A negative WPARAM or LPARAM is a value, not an option.
    const TRun broadcast = Run(Programs[1], {QStringLiteral("broadcast"), QStringLiteral("49999"),
                                             QStringLiteral("-1"), QStringLiteral("-2")});
    // "-1" and "-2" count as the two parameters, so the broadcast succeeds and reports zero
    // windows.
    EXPECT_EQ(broadcast.ExitCode, 0) << broadcast.Err.toStdString();
    EXPECT_EQ(broadcast.Out, QStringLiteral("broadcast 49999 to 0 window(s)\n"));
    // Qt's "-platform offscreen" must pass through while "--program-dir=" is parsed. The run then
    // fails with status 1 only because the folder "none" does not exist.
    const TRun handler = Run(
        Programs[0], {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                      QStringLiteral("--program-dir=") + FFolder.FilePath(QStringLiteral("none"))});
    EXPECT_EQ(handler.ExitCode, 1);
    EXPECT_TRUE(handler.Err.contains(QStringLiteral("program folder %1 does not exist")
                                         .arg(FFolder.FilePath(QStringLiteral("none")))))
        << handler.Err.toStdString();
    // Even in the "=" form, "--wait-secs" with the value 0 must be refused with the command-line
    // status 2 and this message.
    const TRun restarter = Run(Programs[4], {QStringLiteral("--wait-secs=0"), QStringLiteral("p"),
                                             QStringLiteral("t"), QStringLiteral("r")});
    EXPECT_EQ(restarter.ExitCode, 2);
    EXPECT_TRUE(restarter.Err.contains(QStringLiteral("--wait-secs takes a number of seconds")));
}

} // namespace
