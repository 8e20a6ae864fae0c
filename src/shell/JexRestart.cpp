// The daily and memory-driven restart of the main window, and its memory log.
#include "JexCaMn.h"

#include "config/JexGLB.h"
#include "config/JexPVAR.h"
#include "logging/zSingleFileLogger.h"
#include "memory/restartdue.h"
#include "memory/zMemoryInfo.h"
#include "platform/clock.h"
#include "platform/servicenotify.h"
#include "platform/ui.h"
#include "platform/zexertns.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QToolButton>

// All three must hold: the global switch and both objects. Otherwise every memory method below
// does nothing or reports false.
bool TJEXCallHandlerMainForm::CanLogMemInfo() const {
    return GlbMnHnMemLogging && FMemInfoLogger && FMemInfo;
}

void TJEXCallHandlerMainForm::LogMemInfoStart() {
    if (!CanLogMemInfo())
        return;
    // The restart limit is handed over before the starting figures are logged.
    FMemInfo->SetStartingMemoryInfo(GlbMnHnMemLogRestartLimit);
    LogMemInfo(FMemInfo->GetStartingMemoryInfoStr());
}

void TJEXCallHandlerMainForm::LogMemInfoCaptureStr() {
    if (CanLogMemInfo())
        LogMemInfo(FMemInfo->GetCaptureStr());
}

void TJEXCallHandlerMainForm::LogMemInfoBeginCapture(const QString& name) {
    if (CanLogMemInfo())
        FMemInfo->BeginCapture(name);
}

void TJEXCallHandlerMainForm::LogMemInfoEndCapture(const QString& name) {
    if (CanLogMemInfo())
        FMemInfo->EndCapture(name);
}

bool TJEXCallHandlerMainForm::LogMemInfoShouldRestart() {
    return CanLogMemInfo() && FMemInfo->ShouldRestart();
}

bool TJEXCallHandlerMainForm::LogMemInfoShouldLogCapture() {
    return CanLogMemInfo() && FMemInfo->ShouldLogCapture();
}

QString TJEXCallHandlerMainForm::LogMemInfoCaptureLoggingIntervalhrsStr() const {
    // Without a memory-information object the interval reads "0".
    return QString::number(FMemInfo ? FMemInfo->CaptureLoggingIntervalhrs() : 0);
}

void TJEXCallHandlerMainForm::CheckandDoRestartIfNeeded() {
    if (IsDailyRestartDue(platform::Clock().Now(), GlbMirnWebHandlerReStartLastDate,
                          GlbMirnWebHandlerReStartTime))
        DoRestart(QStringLiteral("at scheduled time"));
}

void TJEXCallHandlerMainForm::CheckandDoMemoryActions() {
    // A due restart wins over scheduled logging. The capture is logged first so the memory figures
    // that led to the restart reach the log.
    if (LogMemInfoShouldRestart()) {
        LogMemInfoCaptureStr();
        DoRestart(QStringLiteral("due to memory usage"));
    } else if (LogMemInfoShouldLogCapture()) {
        LogMemInfo(QStringLiteral("Scheduled Logging Memory after ") +
                   LogMemInfoCaptureLoggingIntervalhrsStr() + QStringLiteral("\r\n"));
        LogMemInfoCaptureStr();
    }
}

void TJEXCallHandlerMainForm::DoRestart(const QString& reason) {
    LogAllMsg(QStringLiteral(">>> Restarting program ") + reason + QStringLiteral(" to ") +
              RestartPurposeText);
    ExitBtn->setEnabled(true);
    // The date part of now is stored and written to the ini before anything can throw, so it is
    // kept even when the launch fails.
    GlbMirnWebHandlerReStartLastDate = DateOf(DateTimeFromQDateTime(platform::Clock().Now()));
    WriteMirnWebHandlerReStartLastDateToIni();
    // The program folder comes from ProjectVar when it exists, and from the global path otherwise.
    const QString programFolder = ProjectVar ? ProjectVar->ExePath : GlbExePath;
    const QString commandLine = RestarterCommandLine(programFolder, pnlTitle->text());
    StopActivities(true);
    // Lets the messages queued by stopping run before the restarter is launched or the window
    // closes.
    QCoreApplication::processEvents();
    // Under a supervisor the restarter is never launched: the service is told it is stopping and
    // the window closes, with RestartedBySupervisor now true.
    if (FRestartBySupervisor) {
        platform::ServiceManager().Stopping(QStringLiteral("Restarting ") + reason);
        FRestartedBySupervisor = true;
        close();
        return;
    }
    try {
        LaunchPgm1(commandLine);
    } catch (const EChainError&) {
        // The tables are closed now; the next pass opens them again instead of failing its
        // first row with a critical error.
        ConnectDb = false;
        // Rethrown after the flag is cleared, so the caller reports the error and the window stays
        // open.
        throw;
    }
    close();
}

void TJEXCallHandlerMainForm::NotifyPassStarted() {
    platform::ServiceNotifier& service = platform::ServiceManager();
    if (!service.Supervised())
        return;
    // Ready is sent until it succeeds once; after that only status lines and pings follow.
    if (!FServiceReady)
        FServiceReady = service.Ready();
    service.Status(QStringLiteral("Pass started at ") +
                   platform::Clock().Now().toString(Qt::ISODate));
    KeepAlive();
}

void TJEXCallHandlerMainForm::NotifyPassEnded() {
    platform::ServiceNotifier& service = platform::ServiceManager();
    if (!service.Supervised())
        return;
    const QDateTime now = platform::Clock().Now();
    // The next pass is estimated from the idle time in minutes; an idle time of 5 gives now plus
    // 300 seconds. The widening to qint64 happens before the multiplication.
    const QDateTime next = now.addSecs(static_cast<qint64>(GlbMirnWebHandlerIdlTime) * 60);
    service.Status(
        QStringLiteral("Pass ended at %1: %2 records written, %3 failed; next pass at %4")
            .arg(now.toString(Qt::ISODate))
            .arg(TotalCallsSuccededCounter)
            .arg(TotalCallsCounter - TotalCallsSuccededCounter)
            .arg(next.toString(Qt::ISODate)));
    KeepAlive();
}

void TJEXCallHandlerMainForm::KeepAlive() {
    platform::ServiceNotifier& service = platform::ServiceManager();
    // The pings begin with the first pass, after the ready message.
    if (!FServiceReady || !service.WatchdogEnabled())
        return;
    // The loop checks many times a second while it downloads; once a second is enough.
    const quint32 now = platform::Clock().TickCount();
    // Zero means no ping yet. The unsigned subtraction survives tick wrap-around: last 4294967000
    // and now 200 give 496, which is under 1000, so no ping is sent.
    if (FLastKeepAliveTick != 0 && now - FLastKeepAliveTick < 1000)
        return;
    // Zero is reserved for "no ping yet", so a tick of 0 is stored as 1.
    FLastKeepAliveTick = now == 0 ? 1 : now;
    service.Watchdog();
}

void TJEXCallHandlerMainForm::btnRestartClick() {
    try {
        DoRestart(QStringLiteral("by User request"));
    } catch (const std::exception& e) {
        platform::UserInterface().ShowMessage(QString::fromUtf8(e.what()));
    }
}
