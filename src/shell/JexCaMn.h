// The handler's main window TJEXCallHandlerMainForm.
#pragma once

#include "callins/callinhost.h"
#include "logging/zLogger.h"
#include "passview.h"
#include "platform/bus.h"
#include "platform/messages.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TAboutBox;
class TJexDb_Dm;
class TzLogger;
class TMemoryInfo;
class TzSingleFileLogger;
class ILogView;
class ILogLabel;
class PlainTextLogView;
class TDisplayThrottle;
class TQtMessageLog;

// The handler's main window: its controls, state flags and counters, the commands, the
// registered messages of the family, the activity loop and the closing of the program.
// Everything runs on this window's thread; long work lets queued messages run at every
// check, so clicks and messages are handled nested inside the loop and only set flags.
class TJEXCallHandlerMainForm : public QMainWindow, public ICallInHost, public TCallInVars {
    Q_OBJECT
public:
    static constexpr quint32 WM_UserPerformActivities = 1130;
    static constexpr quint32 WM_UserDoCancelActivities = 1131;
    static constexpr const char* ClassName = "TJEXCallHandlerMainForm";
    // The program's status after a critical error ended a run without a display.
    static constexpr int ExitCriticalError = 3;
    static constexpr const char* DesignCaption =
        "MIRN WEB Handler  (do not change - will be replaced after startup)";

    TJEXCallHandlerMainForm(TJexDb_Dm& dataModule, platform::MessageBus& bus,
                            QWidget* parent = nullptr);
    ~TJEXCallHandlerMainForm() override;

    // The window's handle on the message bus (the second parameter of its broadcasts).
    qint64 Handle() const { return FBusWindow.Handle(); }

    // Display and logging operations (every part of the handler reports through them).
    void DisplayStatus(const QString& text) override;
    void DisplayStatusAndLog(const QString& text) override;
    void DisplayStatusAndLogFail(const QString& text) override;
    void LogMsg(const QString& text) override;
    void LogWarnMsg(const QString& text) override;
    void LogFailMsg(const QString& text) override;
    void LogMsgWithDesc(const QString& text) override;
    void LogFailMsgWithDesc(const QString& text) override;
    void LogAllMsg(const QString& text);
    // Memory logging is on and the memory logger exists.
    bool CanLogMemInfo() const;
    void DoCriticalError(const QString& text) override;
    void DisplayStatistics() override;
    void DisplayCurrentCaller() override;
    void ProcessMessages() override;
    // Shows at once the texts and log lines that wait for the window's next repaint.
    void FlushDisplay();

    // The data module's message callback.
    void OnGeneralMsgEvent(int GMSgType, const QString& S);

    // Abort operations.
    void SetToAbort();
    void ClearAbortedFlag();
    bool AbortOperation() override;
    bool StopRequested() const override { return FAbort; }
    bool IsCancelRequested() const override { return CancelRequested; }
    TJexDb_Dm& DataModule() override { return FDataModule; }
    // The current downloaded records and the pass's counters are the window's own fields.
    TCallInVars& Vars() override { return *this; }
    // How far the list in hand has come and what became of its records (the pass view).
    void ListPageCounted(qint32 totalCount) override;
    void ListRecordTaken() override;
    void ListFailed(const QString& reason) override;
    void RecordSkipped() override;
    // The progress line, the status bar of the last pass and the totals since start.
    TPassView* PassView() const { return FPassView; }

    // Commands.
    void StartProcess();
    void CancelActivities();
    void StopActivities(bool immediate);
    void HandleAppMessage(const platform::TMsg& msg);
    void LogSystemShutdown();
    // The session ends (SIGTERM, SIGINT, SIGHUP): log it once and end the program.
    void SessionEnd();
    bool ActivityLoopRunning() const { return FLoopRunning || FLoopPosted; }
    // Without a display nobody sees the critical-error panel: a critical error then ends the
    // program (after the loop has come back) with ExitCriticalError.
    void SetEndOnCriticalError(bool on) { FEndOnCriticalError = on; }
    // 0 unless a critical error ended the program.
    int ExitStatus() const { return FExitStatus; }
    // Under a service manager (systemd) the supervisor is told the loop's state and starts
    // the handler again itself: a restart then ends the program with ExitRestartBySupervisor
    // instead of starting the restarter, which would end with the service's other processes.
    static constexpr int ExitRestartBySupervisor = 4;
    void SetRestartBySupervisor(bool on) { FRestartBySupervisor = on; }
    // A restart ended the program and the supervisor is to start it again.
    bool RestartedBySupervisor() const { return FRestartedBySupervisor; }

    // The activity loop.
    void PerformActivities(const platform::TMsg& msg);
    bool PerformActivitiesOnePass();
    bool WebUrl_InzProcessing();
    void UrlLine_ProcessCallMainLine();
    void IdleForSecs(int seconds);
    bool InternetIsAvailable() const;

    // State of the window; all flags start false (the counters are in TCallInVars).
    bool FAbort = false;
    bool Aborted = false;
    bool CancelRequested = false;
    bool FPgmWillEndAsExpected = false;
    bool FAlreadyLoggedShutDownMsg = false;
    bool ActivityInProgress = false;
    bool StartAppMessageHandeling = false;
    bool Initialised = false;
    bool ConnectDb = false;

    // Controls that the behaviour refers to.
    QLabel* pnlTitle = nullptr;
    QToolButton* StartBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* TraceViewBtn = nullptr;
    QToolButton* btnRestart = nullptr;
    QToolButton* ExitBtn = nullptr;
    QAction* mnuStart = nullptr;
    QAction* mnuCancel = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAbout = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLabel* LineNoLb = nullptr;
    QLabel* CallerNameLb = nullptr;
    QLabel* InStatusMsgLb = nullptr;
    QLabel* WaitToEndMsgPanel = nullptr;
    QLabel* FailMsgPanel = nullptr;
    QLabel* ReadTimesLb = nullptr;
    QLabel* SuccTimesLb = nullptr;
    QLabel* FailTimesLb = nullptr;
    QLabel* CallTimeLb = nullptr;
    QLabel* LogNameLabel = nullptr;
    QLabel* ErrorLogNameLabel = nullptr;
    QPlainTextEdit* MsgLogList = nullptr;
    QPlainTextEdit* ErrorLogList = nullptr;
    QLabel* LogHdgLb = nullptr;      // "Log File Name:" on the Log page
    QLabel* ErrorLogHdgLb = nullptr; // "Log File Name:" on the Error List page
    TAboutBox* AboutBox = nullptr;

    // The normal/error log and the memory-information log.
    TzLogger* Logger() const { return FLogger.get(); }
    TzSingleFileLogger* MemInfoLogger() const { return FMemInfoLogger.get(); }

protected:
    // Stages of a pass that later parts of the handler fill; each may raise.
    virtual void ProcessLandLineCallIn();
    virtual void ProcessMobileCheckIn();
    virtual void CheckandDoRestartIfNeeded();
    virtual void CheckandDoMemoryActions();
    virtual void DoRestart(const QString& reason);
    virtual void LogMemInfoBeginCapture(const QString& name);
    virtual void LogMemInfoEndCapture(const QString& name);
    virtual void LogMemInfo(const QString& text);
    virtual void LogMemInfoStart();
    virtual void LogMemInfoCaptureStr();
    bool LogMemInfoShouldRestart();
    bool LogMemInfoShouldLogCapture();
    QString LogMemInfoCaptureLoggingIntervalhrsStr() const;

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildControls();
    QWidget* BuildProgressPage();
    QWidget* BuildStatisticsPage();
    QWidget* BuildLogPage(QLabel*& heading, QLabel*& nameLabel, QPlainTextEdit*& list);
    void FormCreate();
    void CreateLoggers();
    void SetUpLogger();
    void SetUpMemInfoLogger();
    // Runs a write into the logs; a log that cannot be written is reported on standard error
    // and the program goes on.
    void GuardedLog(const std::function<void()>& write);
    void SetStartVars();
    bool IsCallHandlerActive(qint64& handle);
    void BringCallHandlerWindowToTop(qint64 handle);
    void FormActivate();
    bool FormCloseQuery();
    void FormDestroy();
    void Broadcast(quint32 msg);
    void CloseProgram();
    void RestoreAndBringToFront();
    void ShowIdleText(quint32 elapsedSecs, int totalSecs);
    // Runs one list's cycle between the pass view's begin and end of the list.
    void RunList(TPassList list, void (TJEXCallHandlerMainForm::*cycle)());
    TPassFigures PassFigures() const;
    void ReportPassEnd();
    void EndAfterCriticalError();
    // What the service manager is told: ready at the first pass, a status line after each
    // pass, and keep-alive pings from every check of the loop.
    void NotifyPassStarted();
    void NotifyPassEnded();
    void KeepAlive();
    // Cancel enabled, Start and Exit disabled: the loop runs.
    void ShowLoopRunning();

    void StartBtnClick();
    void CancelBtnClick();
    void ExitBtnClick();
    void btnRestartClick();
    void AboutClick();
    // Opening a log in the viewer (refused while the loop runs).
    void LogNameLabelClick();
    void ErrorLogNameLabelClick();
    void ViewLogFile(TLogFileKind kind);
    bool eventFilter(QObject* watched, QEvent* e) override;

    TJexDb_Dm& FDataModule;
    platform::MessageBus& FBus;
    platform::BusWindow FBusWindow;
    std::unique_ptr<platform::AppMessageHook> FAppMessageHook;
    TDisplayThrottle* FDisplay = nullptr; // child of the window
    platform::TMessagePump FPump;         // the drain's many message pumps
    TPassView* FPassView = nullptr;       // child of the window
    std::unique_ptr<PlainTextLogView> FNrmLogView;
    std::unique_ptr<PlainTextLogView> FErrLogView;
    std::unique_ptr<ILogLabel> FNrmFileNameLabel;
    std::unique_ptr<ILogLabel> FErrFileNameLabel;
    std::unique_ptr<TzLogger> FLogger;
    std::unique_ptr<TQtMessageLog> FQtMessages; // Qt's messages into the error log
    std::unique_ptr<TzSingleFileLogger> FMemInfoLogger;
    std::unique_ptr<TMemoryInfo> FMemInfo;
    // Set when destruction begins: the window's own messages are no longer acted on, although
    // the last log lines let queued messages run.
    bool FDestroying = false;
    bool FLoopRunning = false;
    bool FLoopPosted = false;
    int FRaisedPassesInARow = 0;
    bool FEndOnCriticalError = false;
    int FExitStatus = 0;
    bool FRestartBySupervisor = false;
    bool FRestartedBySupervisor = false;
    bool FServiceReady = false;
    quint32 FLastKeepAliveTick = 0;
};
