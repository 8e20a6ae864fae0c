// The activity loop of the main window: pass after pass until something stops it.
#include "JexCaMn.h"

#include "callins/callins.h"
#include "config/JexGLB.h"
#include "config/measurerun.h"
#include "data/JexDb_.h"
#include "jexrtns.h"
#include "platform/clock.h"
#include "platform/memstatus.h"

#include <QCoreApplication>
#include <QLabel>

#include <exception>

namespace {

QString ExceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

void TJEXCallHandlerMainForm::PerformActivities(const platform::TMsg& msg) {
    if (msg.Msg != WM_UserPerformActivities || FLoopRunning)
        return;
    FLoopPosted = false;
    if (FExitStatus != 0) // a critical error is ending the program
        return;
    FLoopRunning = true;
    FRaisedPassesInARow = 0;
    if (const QString note = MeasurementIdleNote(); !note.isEmpty())
        LogMsg(note);
    try {
        while (PerformActivitiesOnePass()) {
        }
    } catch (...) {
        // Nothing may leave the window's message handler: the loop ends, the window stays.
        LogFailMsg(QStringLiteral("Exception Error in PerformActivities : ") +
                   ExceptionText(std::current_exception()));
    }
    FLoopRunning = false;
    DisplayStatistics();
    FPassView->NoNextPass();
    FlushDisplay();
    if (FExitStatus != 0)
        EndAfterCriticalError();
}

bool TJEXCallHandlerMainForm::PerformActivitiesOnePass() {
    const auto stopped = [this] { return CancelRequested || AbortOperation(); };
    try {
        // After a failed pass the next one starts at once; after two in a row it idles
        // first, so a stage that fails every time cannot turn the loop into a busy loop
        // against the web service and the log.
        if (FRaisedPassesInARow >= 2) {
            IdleForSecs(IdleSecondsBetweenPasses());
            if (stopped())
                return false;
        }
        // A restart whose launch failed closed the tables; open them again before the
        // next row is written.
        if (!ConnectDb && FDataModule.OpenDatabases() && FDataModule.OpenLocalDBTables())
            ConnectDb = true;
        LogMemInfoBeginCapture(QStringLiteral("WebUrl_InzProcessing"));
        WebUrl_InzProcessing();
        LogMemInfoEndCapture(QStringLiteral("WebUrl_InzProcessing"));
        if (stopped())
            return false;
        LogMemInfoBeginCapture(QStringLiteral("UrlLine_ProcessCallMainLine"));
        UrlLine_ProcessCallMainLine();
        LogMemInfoEndCapture(QStringLiteral("UrlLine_ProcessCallMainLine"));
        NotifyPassEnded();
        if (stopped())
            return false;
        CheckandDoRestartIfNeeded();
        if (stopped())
            return false;
        CheckandDoMemoryActions();
        if (stopped())
            return false;
        IdleForSecs(IdleSecondsBetweenPasses());
        FRaisedPassesInARow = 0;
        if (stopped())
            return false;
        return true;
    } catch (const std::exception& e) {
        LogFailMsgWithDesc(QStringLiteral("Exception Error in PerformActivitiesOnePass : ") +
                           QString::fromLocal8Bit(e.what()));
        ++FRaisedPassesInARow;
        return true;
    }
}

bool TJEXCallHandlerMainForm::WebUrl_InzProcessing() {
    ClearAbortedFlag();
    FPassView->PassBegins(PassFigures());
    TotalCallsCounter = TotalCallsFailedCounter = TotalCallsSuccededCounter = 0;
    ActivityInProgress = true;
    WaitToEndMsgPanel->clear();
    CancelRequested = false;
    DisplayStatistics();
    FAbort = false;
    NotifyPassStarted();
    // A pass begins only while the loop runs; a stop that did not end the loop (a restart
    // whose launch failed) must not leave the buttons of a stopped one.
    ShowLoopRunning();
    return true;
}

void TJEXCallHandlerMainForm::UrlLine_ProcessCallMainLine() {
    try {
        DisplayStatusAndLog(QStringLiteral("Process started... connecting to: ") + GLbUrlWeb);
        if (InternetIsAvailable()) {
            RunList(tplLandLine, &TJEXCallHandlerMainForm::ProcessLandLineCallIn);
            RunList(tplMobile, &TJEXCallHandlerMainForm::ProcessMobileCheckIn);
        } else {
            const QString noInternet = QStringLiteral(
                "Internet connection is not available, please check the internet connection.");
            DisplayStatusAndLogFail(noInternet);
            FPassView->DownloadStepFailed(noInternet, true);
        }
        DisplayStatusAndLog(QStringLiteral("Process ended... waiting for the next Process"));
    } catch (const std::exception& e) {
        LogFailMsg(QStringLiteral("Exception Error in ProcessCallMainLine : ") +
                   QString::fromLocal8Bit(e.what()));
        FPassView->DownloadStepFailed(QString::fromLocal8Bit(e.what()), false);
    }
    ReportPassEnd();
}

void TJEXCallHandlerMainForm::ProcessLandLineCallIn() {
    ProcessLandLineCallInMainLine(*this);
}

void TJEXCallHandlerMainForm::ProcessMobileCheckIn() {
    ProcessRCheckInDataMainLine(*this);
}

bool TJEXCallHandlerMainForm::InternetIsAvailable() const {
    return ::InternetIsAvailable();
}

void TJEXCallHandlerMainForm::ShowIdleText(quint32 elapsedSecs, int totalSecs) {
    WaitToEndMsgPanel->setText(
        QStringLiteral("%1 of %2 seconds elapsed so far waiting for next scheduled activity")
            .arg(elapsedSecs)
            .arg(totalSecs));
}

void TJEXCallHandlerMainForm::IdleForSecs(int seconds) {
    FlushDisplay(); // the pass has ended: its last texts are shown now
    // What the pass freed goes back to the system, so the resident size stays flat.
    platform::ReleaseFreeHeapMemory();
    if (seconds < 1)
        return;
    ShowIdleText(0, seconds);
    platform::IClock& clock = platform::Clock();
    FPassView->NextPassAt(clock.Now().addSecs(seconds));
    quint32 start = clock.TickCount();
    const quint64 limit = static_cast<quint64>(seconds) * 1000;
    quint32 lastShown = 0;
    while (!CancelRequested && !AbortOperation()) {
        clock.WaitForEventOrTimeout(1000);
        // A stop handled during the wait (Cancel clears the panel) must not see the count-down
        // shown again.
        if (CancelRequested || FDataModule.Aborted)
            return;
        const quint32 now = clock.TickCount();
        if (now < start) // the tick counter wrapped: measure again from here
            start = now;
        const quint32 elapsed = now - start;
        if (elapsed > limit) {
            WaitToEndMsgPanel->clear();
            return;
        }
        if (elapsed / 1000 != lastShown) {
            lastShown = elapsed / 1000;
            ShowIdleText(lastShown, seconds);
        }
        QCoreApplication::processEvents();
    }
}
