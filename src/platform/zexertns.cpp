// Starting other programs (LaunchPgm1) and the restarter's command line.
#include "zexertns.h"

#include "bus.h"
#include "clock.h"
#include "cmdline.h"
#include "process.h"
#include "ui.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Used when the caller passes a wait of 0 or less: 600000 ms, ten minutes.
constexpr int DefaultLoadWaitMs = 600000;
// Caps each pause between checks, so the bus and the process are looked at again at least every
// 100 ms.
constexpr int LoadPollMs = 100;

// Tools that run without an application object have no queue to run, so nothing is processed then.
void LetQueuedMessagesRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The started program has a window on the bus: it has come up and takes messages.
bool HasBusWindow(qint64 processId) {
    // Checks every window on the default bus, comparing the process id behind each handle with the
    // started program's.
    platform::MessageBus& bus = platform::DefaultBus();
    const auto windows = bus.ListWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const platform::TBusWindowInfo& w) {
        return platform::BusWindowProcessId(bus, w.Handle) == processId;
    });
}

// Runs the message loop until the program is ready or has ended; false when the time ran out.
bool WaitUntilLoaded(qint64 processId, int waitTimeMs) {
    platform::IClock& clock = platform::Clock();
    // A wait of 0 or a negative one falls back to the default; waitTimeMs 5000 gives a limit of
    // 5000 ms.
    const quint32 limit = static_cast<quint32>(waitTimeMs > 0 ? waitTimeMs : DefaultLoadWaitMs);
    const quint32 start = clock.TickCount();
    // A program that ends before it shows a window also stops the loop and counts as loaded, so a
    // failed start never waits out the whole limit.
    while (!HasBusWindow(processId) && !platform::Processes().HasEnded(processId)) {
        // Unsigned subtraction stays correct across a wrap: start 0xFFFFFF00 and now 0x64 give
        // 0x164, 356 ms.
        const quint32 elapsed = clock.TickCount() - start; // wraps as the counter does
        if (elapsed >= limit)
            return false;
        // Pauses for the shorter of the time left and the poll step: limit 250 with 200 elapsed
        // waits 50 ms, so the limit is not overrun.
        clock.WaitForEventOrTimeout(
            static_cast<int>(std::min<quint32>(limit - elapsed, LoadPollMs)));
    }
    return true;
}

} // namespace

EChainError::EChainError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString ChainErrorReason(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("Out of memory or system resources");
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Path not found");
    case 11:
        return QStringLiteral("Corrupt or invalid exe file");
    default:
        return QStringLiteral("Unknown error");
    }
}

void RaiseChainError(int code, const QString& text) {
    // The parts are joined with CR, which the console implementation turns into line breaks.
    throw EChainError(QStringLiteral("Program Chaining Error :\r") + text + QLatin1Char('\r') +
                      ChainErrorReason(code) + QStringLiteral("\rError no: ") +
                      QString::number(code));
}

QString DblQuoteStr(const QString& text) {
    return platform::QuotedArgument(text);
}

QString GetThisProgramExeWithParms() {
    const platform::IProcesses& processes = platform::Processes();
    return platform::QuoteProgramName(processes.ThisExecutablePath()) + QLatin1Char(' ') +
           platform::JoinCommandLine(processes.ThisArguments());
}

bool ProgramExecutorRtn(const QString& commandLine, int showState, TProcessRec& rec, int waitTimeMs,
                        bool wait) {
    // The caller's show state is accepted but not passed on to the start.
    Q_UNUSED(showState); // the new program takes the default window state
    // Clearing the record first leaves it at zero when the start throws.
    rec = TProcessRec{};
    const platform::TProcessStart started = platform::StartCommandLine(commandLine);
    // RaiseChainError throws, so nothing below runs for a program that did not start.
    if (!started.Started)
        RaiseChainError(started.ErrorCode, QStringLiteral("Command Line: ") + commandLine);
    LetQueuedMessagesRun();
    // A timeout only shows a message; the record is still filled and true is returned.
    if (wait && !WaitUntilLoaded(started.ProcessId, waitTimeMs))
        platform::UserInterface().ShowMessage(QStringLiteral("Time out waiting for ") +
                                              commandLine + QStringLiteral(" to load"));
    rec.ProcessId = started.ProcessId;
    rec.ThreadId = started.ProcessId; // a process's first thread carries its id
    return true;
}

bool ProgramExecutor(const QString& commandLine, int showState, TProcessRec& rec) {
    return ProgramExecutorRtn(commandLine, showState, rec, 0, false);
}

bool LaunchPgm1(const QString& commandLine) {
    TProcessRec rec;
    return ProgramExecutor(commandLine, 1, rec);
}

QString RestarterCommandLine(const QString& programFolder, const QString& windowTitle) {
    QString folder = programFolder;
    // Ensures exactly one separator before the restarter's name, so "/opt/x" and "/opt/x/" give
    // the same line.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The restarter's path is not quoted, while each of its three arguments is.
    return folder + RestarterExeName + QLatin1Char(' ') +
           DblQuoteStr(GetThisProgramExeWithParms()) + QLatin1Char(' ') + DblQuoteStr(windowTitle) +
           QLatin1Char(' ') + DblQuoteStr(RestartPurposeText);
}
