// Tests of process creation.
#include "process_fixture.h"

#include "platform/bus.h"
#include "platform/process.h"

#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

using platform::Processes;
using platform::StartCommandLine;

class ProcessTest : public ::testing::Test {
protected:
    QString Out() const { return FTemp.FilePath(QStringLiteral("out.txt")); }
    bool WaitForOut() const {
        return WaitUntil([this] { return QFile::exists(Out()); });
    }

    TempFolder FTemp;
};

// The command line mixes a quoted argument with a blank, an escaped quote, an empty quoted
// argument and a plain word. The script writes its own path first and then one line per argument,
// so the expected list shows how the line was split: "a b" stays one argument, c\"d becomes c"d,
// and "" becomes an empty line (QString()).
TEST_F(ProcessTest, StartsAProgramInAFolderWithBlanksWithTheArgumentsSplit) {
    const QString script =
        WriteArgumentScript(FTemp, QStringLiteral("with blank/run me.sh"), Out());
    // The program path is not quoted: it is found as Windows finds it.
    const platform::TProcessStart started =
        StartCommandLine(script + QStringLiteral(R"( "a b" c\"d "" plain)"));
    ASSERT_TRUE(started.Started) << started.ErrorCode;
    EXPECT_GT(started.ProcessId, 0);
    ASSERT_TRUE(WaitForOut());
    EXPECT_EQ(FileLines(Out()),
              (QStringList{script, QStringLiteral("a b"), QStringLiteral(R"(c"d)"), QString(),
                           QStringLiteral("plain")}));
}

// Each case must fail with Started false, ProcessId 0 and the listed code. A missing file or an
// unknown program name gives 2, and so does a blank line. A missing folder gives 3, a file that is
// not a program gives 11, and a folder gives 5.
TEST_F(ProcessTest, FailedStartsGiveTheWindowsErrorCodes) {
    const QString notRunnable = FTemp.Write(QStringLiteral("notes.txt"), "just text\n");
    const QString garbage = FTemp.Write(QStringLiteral("garbage.bin"), QByteArray("\x01\x02\x03"));
    // This file is marked executable while notes.txt is not, so the two 11 cases cover invalid
    // content both with and without the execute bit.
    QFile::setPermissions(garbage, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        QString CommandLine;
        int Code;
    } cases[] = {
        {FTemp.FilePath(QStringLiteral("missing-program")) + QStringLiteral(" a"), 2},
        {FTemp.FilePath(QStringLiteral("no-folder/program")), 3},
        {notRunnable, 11},
        {garbage, 11},
        {FTemp.Path(), 5},
        {QStringLiteral("tavl-no-such-program-anywhere --x"), 2},
        {QStringLiteral("   "), 2},
    };
    for (const auto& c : cases) {
        // Failure messages then name the command line of the failing case.
        SCOPED_TRACE(c.CommandLine.toStdString());
        const platform::TProcessStart started = StartCommandLine(c.CommandLine);
        EXPECT_FALSE(started.Started);
        EXPECT_EQ(started.ErrorCode, c.Code);
        EXPECT_EQ(started.ProcessId, 0);
    }
}

// The probe prints its pid, field 6 of /proc/<pid>/stat (its session id) and whether descriptor
// 200 is open. Getting "pid, pid, closed" means the child leads a session of its own and inherited
// nothing extra.
TEST_F(ProcessTest, NewProcessHasItsOwnSessionNoExtraFilesAndLeavesNoZombie) {
    // A descriptor without close-on-exec, as a careless library might leave one.
    const int leaked = ::open(FTemp.Write(QStringLiteral("held.txt"), "x").toLocal8Bit(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    // dup2 leaves the copy without close-on-exec, so the child keeps descriptor 200 unless
    // StartCommandLine closes extra descriptors itself.
    ASSERT_EQ(::dup2(leaked, 200), 200);
    const QString script = FTemp.Write(
        QStringLiteral("probe.sh"),
        QStringLiteral("#!/bin/sh\n{ echo $$; awk '{print $6}' /proc/$$/stat;\n"
                       "  if [ -e /proc/$$/fd/200 ]; then echo inherited; else echo closed; fi;\n"
                       "} > '%1.tmp' && mv '%1.tmp' '%1'\n")
            .arg(Out())
            .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The descriptors are closed only after the start, so the child had its chance to inherit
    // them.
    const platform::TProcessStart started = StartCommandLine(script);
    ::close(200);
    ::close(leaked);
    ASSERT_TRUE(started.Started);
    ASSERT_TRUE(WaitForOut());
    const QString pid = QString::number(started.ProcessId);
    EXPECT_EQ(FileLines(Out()), (QStringList{pid, pid, QStringLiteral("closed")}));
    // Ended and collected: the process entry goes away while this process runs on.
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/") + pid); }));
    EXPECT_TRUE(Processes().HasEnded(started.ProcessId));
}

TEST_F(ProcessTest, ReportsThisProcessAsTheSystemSeesIt) {
    const platform::IProcesses& processes = Processes();
    EXPECT_EQ(processes.ThisExecutablePath(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(processes.ThisArguments(), StartedArguments());
    EXPECT_EQ(processes.ExecutableOf(QCoreApplication::applicationPid()),
              QCoreApplication::applicationFilePath());
    EXPECT_EQ(processes.ParentProcessId(), static_cast<qint64>(::getppid()));
    EXPECT_FALSE(processes.HasEnded(QCoreApplication::applicationPid()));
    // Id 0 counts as ended, as does a process that is gone.
    EXPECT_TRUE(processes.HasEnded(0));
}

TEST_F(ProcessTest, TellsWhichProcessHoldsABusWindowAndWhenItEnds) {
    platform::MessageBus bus(TestBusFolder());
    QProcess listener;
    listener.start(
        QStringLiteral(TAVL_BUS_LISTENER_EXE),
        {QStringLiteral("TOwnerClass"), QStringLiteral("Owner Window"), QStringLiteral("1")});
    ASSERT_TRUE(listener.waitForReadyRead(20000));
    // The listener's first output line carries the window handle after six characters; mid(6)
    // skips those characters.
    const qint64 handle = listener.readLine().trimmed().mid(6).toLongLong();
    ASSERT_GT(handle, 0);

    EXPECT_EQ(platform::BusWindowProcessId(bus, handle), listener.processId());
    EXPECT_EQ(QFileInfo(Processes().ExecutableOf(listener.processId())).canonicalFilePath(),
              QFileInfo(QStringLiteral(TAVL_BUS_LISTENER_EXE)).canonicalFilePath());
    EXPECT_FALSE(Processes().HasEnded(listener.processId()));
    // No window exists at handle + 1, so the lookup gives 0 instead of some process.
    EXPECT_EQ(platform::BusWindowProcessId(bus, handle + 1), 0) << "nobody listens there";

    const qint64 pid = listener.processId();
    QString error;
    // Message 1 ends the listener. After it has finished, its handle maps to no process.
    ASSERT_TRUE(bus.Post(handle, platform::TMsg{1, 0, 0}, error)) << error.toStdString();
    ASSERT_TRUE(listener.waitForFinished(20000));
    EXPECT_TRUE(Processes().HasEnded(pid));
    EXPECT_EQ(platform::BusWindowProcessId(bus, handle), 0);
}

} // namespace
