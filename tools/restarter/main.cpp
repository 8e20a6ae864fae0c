// The restarter: brings a program of the family back after it has ended itself to clean up.
//
//   XRePgmRestarter.exe [--wait-secs N] "PROGRAM COMMAND-LINE" "WINDOW TITLE" "REASON"
//
// The first argument is the program's full path, a blank and the command line it was
// started with (its own name first), as the program's GetThisProgramExeWithParms gives it.
// The restarter waits until no window with the title remains on the message bus and the old
// program has ended, then starts the program again with that command line, in a session of
// its own, and ends. The old program is the starter of the restarter when that runs the
// same executable, and every process that holds a window with the title.
#include "platform/ascii.h"
#include "platform/bus.h"
#include "platform/cmdline.h"
#include "platform/process.h"
#include "platform/toolcli.h"
#include "platform/zexertns.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

const char* const Description =
    "Waits until no window titled WINDOW TITLE is left on the message bus and the program\n"
    "that started the restarter has ended, then starts the program again: PROGRAM is its\n"
    "full path, COMMAND-LINE the command line it was started with, its own name first.";

const char* const ExitStatusText = "  0  the program was started again\n"
                                   "  1  gave up waiting for the old program to end\n"
                                   "  2  the command line is wrong\n"
                                   "  3  the program could not be started\n";

enum ExitCode { ExitStarted = 0, ExitGaveUp = 1, ExitUsage = 2, ExitStartFailed = 3 };

constexpr int DefaultWaitSecs = 120;
constexpr int MaxWaitSecs = 24 * 60 * 60;
constexpr auto PollInterval = std::chrono::milliseconds(100);

struct TRestartRequest {
    QString Program;
    QStringList Arguments; // the program's own name first
    QString Title;
    QString Reason;
    int WaitSecs = DefaultWaitSecs;
};

void Say(FILE* stream, const QString& text) {
    std::fprintf(stream, "XRePgmRestarter.exe: %s\n", qPrintable(text));
    std::fflush(stream);
}

bool ParseWaitSecs(const QString& text, int& secs) {
    bool ok = false;
    secs = text.toInt(&ok);
    return ok && secs > 0 && secs <= MaxWaitSecs;
}

bool ParseArguments(const QCommandLineParser& parser, TRestartRequest& request, QString& error) {
    if (parser.isSet(QStringLiteral("wait-secs")) &&
        !ParseWaitSecs(parser.value(QStringLiteral("wait-secs")), request.WaitSecs)) {
        error =
            QStringLiteral("--wait-secs takes a number of seconds from 1 to %1").arg(MaxWaitSecs);
        return false;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() != 3) {
        error = QStringLiteral("three arguments expected, %1 given").arg(args.size());
        return false;
    }
    const QStringList line = platform::SplitCommandLine(args[0]);
    if (line.isEmpty()) {
        error = QStringLiteral("the first argument names no program");
        return false;
    }
    request.Program = line.first();
    request.Arguments = line.size() > 1 ? line.mid(1) : line;
    request.Title = args[1];
    request.Reason = args[2];
    return true;
}

bool SameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// The starter, when it runs the program: it may still be ending after its window has gone.
// A starter that ended before this look is already gone (the restarter then has another
// parent, which does not run the program).
QSet<qint64> StartingProgram(const TRestartRequest& request) {
    const platform::IProcesses& processes = platform::Processes();
    const qint64 parent = processes.ParentProcessId();
    if (SameFile(processes.ExecutableOf(parent), request.Program))
        return {parent};
    return {};
}

// The processes that listen on a window with the title (stale window files are skipped).
QSet<qint64> TitledWindowOwners(platform::MessageBus& bus, const QString& title) {
    QSet<qint64> owners;
    for (const platform::TBusWindowInfo& window : bus.ListWindows()) {
        if (!platform::AsciiEqualsIgnoreCase(window.Caption, title))
            continue;
        if (const qint64 owner = platform::BusWindowProcessId(bus, window.Handle))
            owners.insert(owner);
    }
    return owners;
}

QSet<qint64> StillRunning(const QSet<qint64>& processIds) {
    QSet<qint64> running;
    for (const qint64 id : processIds) {
        if (!platform::Processes().HasEnded(id))
            running.insert(id);
    }
    return running;
}

QString IdList(const QSet<qint64>& ids) {
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    texts.sort();
    return texts.join(QStringLiteral(", "));
}

void TellGivingUp(const TRestartRequest& request, const QSet<qint64>& owners,
                  const QSet<qint64>& running) {
    const QString what = owners.isEmpty() ? QStringLiteral("the old program")
                                          : QStringLiteral("the window \"%1\"").arg(request.Title);
    Say(stderr, QStringLiteral("gave up after %1 s: %2 (process %3) has not ended; \"%4\" was "
                               "not started")
                    .arg(request.WaitSecs)
                    .arg(what, IdList(running.isEmpty() ? owners : running), request.Program));
}

// Waits until the old program is gone; false (with the reason told) when the time runs out.
bool WaitForOldProgram(const TRestartRequest& request) {
    platform::MessageBus& bus = platform::DefaultBus();
    QString error;
    if (!bus.Ready(error))
        Say(stderr, QStringLiteral("the message bus cannot be used (%1); waiting for the "
                                   "process only")
                        .arg(error));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.WaitSecs);
    QSet<qint64> oldProcesses = StartingProgram(request);
    while (true) {
        const QSet<qint64> owners = TitledWindowOwners(bus, request.Title);
        oldProcesses.unite(owners);
        const QSet<qint64> running = StillRunning(oldProcesses);
        if (owners.isEmpty() && running.isEmpty())
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            TellGivingUp(request, owners, running);
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

int Restart(const TRestartRequest& request) {
    Say(stdout, QStringLiteral("restarting \"%1\" (%2)").arg(request.Program, request.Reason));
    if (!WaitForOldProgram(request))
        return ExitGaveUp;
    const platform::TProcessStart started =
        platform::Processes().Start(request.Program, request.Arguments);
    if (!started.Started) {
        Say(stderr, QStringLiteral("cannot start \"%1\": %2 (error no %3: %4)")
                        .arg(request.Program, ChainErrorReason(started.ErrorCode))
                        .arg(started.ErrorCode)
                        .arg(qt_error_string(started.SystemError)));
        return ExitStartFailed;
    }
    Say(stdout,
        QStringLiteral("started \"%1\" as process %2").arg(request.Program).arg(started.ProcessId));
    return ExitStarted;
}

} // namespace

int main(int argc, char** argv) {
    platform::IgnoreBrokenPipes();
    platform::TToolCommandLine cmd(QStringLiteral("XRePgmRestarter.exe"),
                                   QString::fromLatin1(Description),
                                   QString::fromLatin1(ExitStatusText));
    QCommandLineParser& parser = cmd.Parser();
    parser.addOption({QStringLiteral("wait-secs"),
                      QStringLiteral("Wait at most N seconds for the old program (default %1).")
                          .arg(DefaultWaitSecs),
                      QStringLiteral("N")});
    parser.addPositionalArgument(
        QStringLiteral("\"PROGRAM COMMAND-LINE\""),
        QStringLiteral("The program's path, a blank and its command line."));
    parser.addPositionalArgument(QStringLiteral("\"WINDOW TITLE\""),
                                 QStringLiteral("The caption of the program's window."));
    parser.addPositionalArgument(QStringLiteral("\"REASON\""),
                                 QStringLiteral("Why the program restarts."));
    if (const std::optional<int> status = cmd.Parse(platform::ArgumentList(argc, argv)))
        return *status;
    TRestartRequest request;
    QString error;
    if (!ParseArguments(parser, request, error))
        return cmd.UsageError(error);
    return Restart(request);
}
