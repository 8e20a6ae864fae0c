// The main window: its controls, display, logs, messages, commands and closing.
#include "JexCaMn.h"

#include "About.h"
#include "JexRegLayout.h"
#include "ZViewFil.h"
#include "displaythrottle.h"
#include "logview.h"
#include "modal.h"
#include "qtmessages.h"
#include "quietlabel.h"
#include "zInterWidgets.h"

#include "config/JexGLB.h"
#include "config/zInter.h"
#include "data/JexDb_.h"
#include "logging/zLogger.h"
#include "logging/zSingleFileLogger.h"
#include "memory/zMemoryInfo.h"
#include "platform/ui.h"
#include "util/othrtns.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a sunken, centred panel at least 24 pixels high, used for the wait and failure messages.
QLabel* NewPanel(QWidget* parent) {
    auto* panel = new QLabel(parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setMinimumHeight(24);
    return panel;
}

// Adds a text-only button to the bar. The bar gets one action per button, in call order, and
// hiding the Trace button below relies on that order.
QToolButton* NewToolButton(QToolBar* bar, const QString& text, const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

// A caption and a value label on one row of a grid.
QLabel* AddRow(QGridLayout* grid, int row, const QString& caption) {
    // The grid's widget becomes the parent of both labels. Column 1 stretches, so the values get
    // the spare width.
    grid->addWidget(new QLabel(caption), row, 0);
    auto* value = new QLabel;
    // Values can be selected and copied with the mouse but not edited.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, row, 1);
    grid->setColumnStretch(1, 1);
    return value;
}

// Both loggers write this as the program version. For example, a VersionNo of 2.1 and an
// UpdVersionNo of 3 give "2.1 Update No: 3".
QString ProgramVersionText() {
    return VersionNo + QStringLiteral(" Update No: ") + UpdVersionNo;
}

// The log limits apply only when the log is to change over when full.
int LogKiloBytesLimit() {
    return GlbAutoChangeLogWhenOverLoad ? GlbMaximumLogKiloBytes : 0;
}

// The number of old files to keep, 0 when change-over is off, in the same way as the size limit
// above.
int LogFilesToKeep() {
    return GlbAutoChangeLogWhenOverLoad ? GlbMaxLogFilesToKeep : 0;
}

} // namespace

// The bus window uses this form as its receiver and ClassName as its class; IsCallHandlerActive
// looks up the same class in other instances.
TJEXCallHandlerMainForm::TJEXCallHandlerMainForm(TJexDb_Dm& dataModule, platform::MessageBus& bus,
                                                 QWidget* parent)
    : QMainWindow(parent), FDataModule(dataModule), FBus(bus),
      FBusWindow(bus, QString::fromLatin1(ClassName), this) {
    setObjectName(QStringLiteral("JEXCallHandlerMainForm"));
    // The bus window opens under this title in FormCreate. Only SetStartVars changes it to
    // JexCallHandlerFormCaption, and only after its single-instance lookup.
    setWindowTitle(QString::fromLatin1(DesignCaption));
    // The throttle and pass view must exist before BuildControls, which places their fields.
    // FormCreate in turn needs the built controls.
    FDisplay = new TDisplayThrottle(this);
    FPassView = new TPassView(this, *FDisplay);
    BuildControls();
    FormCreate();
}

TJEXCallHandlerMainForm::~TJEXCallHandlerMainForm() {
    // FormDestroy writes the last log lines and broadcasts the close of the connection.
    FormDestroy();
}

// ---- Controls ------------------------------------------------------------------------------

void TJEXCallHandlerMainForm::BuildControls() {
    // The menu items share the tool buttons' slots. Only the buttons are enabled and disabled, by
    // ShowLoopRunning and CancelActivities.
    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    mnuStart = fileMenu->addAction(QStringLiteral("&Start"), this,
                                   &TJEXCallHandlerMainForm::StartBtnClick);
    mnuCancel = fileMenu->addAction(QStringLiteral("&Cancel"), this,
                                    &TJEXCallHandlerMainForm::CancelBtnClick);
    mnuExit =
        fileMenu->addAction(QStringLiteral("E&xit"), this, &TJEXCallHandlerMainForm::ExitBtnClick);
    auto* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuAbout =
        helpMenu->addAction(QStringLiteral("About"), this, &TJEXCallHandlerMainForm::AboutClick);

    auto* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    StartBtn = NewToolButton(bar, QStringLiteral("&Start"), QString());
    CancelBtn =
        NewToolButton(bar, QStringLiteral("&Cancel"), QStringLiteral("Cancel Read Process"));
    TraceViewBtn = NewToolButton(bar, QStringLiteral("&Trace"), QString());
    TraceViewBtn->setVisible(false);
    // The Trace button's action is the bar's third (Start, Cancel, Trace). A widget added to a
    // tool bar is shown and hidden through its action, so hiding the widget alone does not hide
    // it.
    bar->actions().at(2)->setVisible(false);
    // The restart command has no menu item; only this button reaches btnRestartClick.
    btnRestart = NewToolButton(bar, QStringLiteral("&ReStart"), QStringLiteral("Restart Program "));
    ExitBtn = NewToolButton(bar, QStringLiteral("E&xit"), QStringLiteral("Exit Reader"));
    connect(StartBtn, &QToolButton::clicked, this, &TJEXCallHandlerMainForm::StartBtnClick);
    connect(CancelBtn, &QToolButton::clicked, this, &TJEXCallHandlerMainForm::CancelBtnClick);
    connect(btnRestart, &QToolButton::clicked, this, &TJEXCallHandlerMainForm::btnRestartClick);
    connect(ExitBtn, &QToolButton::clicked, this, &TJEXCallHandlerMainForm::ExitBtnClick);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(central);
    pnlTitle = new QLabel(QStringLiteral("TAVL - MIRN WEB Handler"), central);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignCenter);
    pnlTitle->setFrameShape(QFrame::Panel);
    QFont titleFont = pnlTitle->font();
    // The title is bold and four points larger than the default font.
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    pnlTitle->setFont(titleFont);
    layout->addWidget(pnlTitle);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildProgressPage(), QStringLiteral("Progress"));
    PageControl1->addTab(BuildStatisticsPage(), QStringLiteral("Statistics"));
    // BuildLogPage fills the three members passed by reference, so the log controls exist once
    // both calls return and can be named below.
    PageControl1->addTab(BuildLogPage(LogHdgLb, LogNameLabel, MsgLogList), QStringLiteral("Log"));
    PageControl1->addTab(BuildLogPage(ErrorLogHdgLb, ErrorLogNameLabel, ErrorLogList),
                         QStringLiteral("Error List"));
    MsgLogList->setObjectName(QStringLiteral("MsgLogList"));
    ErrorLogList->setObjectName(QStringLiteral("ErrorLogList"));
    // The names follow the tab order; the four names match the four tabs added above.
    const char* const pageNames[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4"};
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->widget(i)->setObjectName(QString::fromLatin1(pageNames[i]));
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);
    // The pass view puts its own fields on the status bar.
    FPassView->AddStatusBar(statusBar());
    InstallFullEntryTips(MsgLogList);
    InstallFullEntryTips(ErrorLogList);
    // The window is 720 by 520 and centred on the free area of the primary screen. With no screen,
    // it stays where the system puts it.
    resize(720, 520);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The About box is made once, with this window as parent, and AboutClick shows it modally each
    // time.
    AboutBox = new TAboutBox(this);
    GetCompRecStrs(AboutBox);
}

QWidget* TJEXCallHandlerMainForm::BuildProgressPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* server = new QGroupBox(QStringLiteral("MIRN Server Address"), page);
    server->setObjectName(QStringLiteral("GroupBox1"));
    auto* serverGrid = new QGridLayout(server);
    // Shows the web address, set in FormActivate from GLbUrlWeb.
    LineNoLb = AddRow(serverGrid, 0, QStringLiteral("MIRN Url:"));
    layout->addWidget(server);

    auto* sync = new QGroupBox(QStringLiteral("Synchronization Status"), page);
    sync->setObjectName(QStringLiteral("GroupBox2"));
    auto* syncGrid = new QGridLayout(sync);
    CallerNameLb = AddRow(syncGrid, 0, QStringLiteral("Employee:"));
    InStatusMsgLb = AddRow(syncGrid, 1, QStringLiteral("Status:"));
    InStatusMsgLb->setWordWrap(true);
    InStatusMsgLb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Texts that change with every record, and the count-down of every idle second, must not
    // change the window's layout.
    HoldLabelQuietly(CallerNameLb, 1);
    HoldLabelQuietly(InStatusMsgLb, 3);
    // The pass view's progress line takes row 2, which gets the group's spare height.
    FPassView->AddProgressLine(syncGrid, 2);
    syncGrid->setRowStretch(2, 1);
    WaitToEndMsgPanel = NewPanel(sync);
    WaitToEndMsgPanel->setObjectName(QStringLiteral("WaitToEndMsgPanel"));
    // The wait panel spans both columns of row 3 and, like the employee name, is held to one line.
    syncGrid->addWidget(HoldLabelQuietly(WaitToEndMsgPanel, 1), 3, 0, 1, 2);
    layout->addWidget(sync, 1);

    FailMsgPanel = NewPanel(page);
    FailMsgPanel->setObjectName(QStringLiteral("FailMsgPanel"));
    // The failure panel's text is red. DoCriticalError writes to it.
    QPalette failPalette = FailMsgPanel->palette();
    failPalette.setColor(QPalette::WindowText, Qt::red);
    FailMsgPanel->setPalette(failPalette);
    layout->addWidget(FailMsgPanel);
    return page;
}

QWidget* TJEXCallHandlerMainForm::BuildStatisticsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* counts = new QGroupBox(QStringLiteral("Record Count"), page);
    counts->setObjectName(QStringLiteral("GroupBox3"));
    auto* grid = new QGridLayout(counts);
    // DisplayStatistics fills these three rows. The pass view adds a skipped count in row 3 and
    // its totals beside the group.
    ReadTimesLb = AddRow(grid, 0, QStringLiteral("Total"));
    SuccTimesLb = AddRow(grid, 1, QStringLiteral("Successful"));
    FailTimesLb = AddRow(grid, 2, QStringLiteral("Failed"));
    FPassView->AddSkippedRow(grid, 3);
    layout->addLayout(FPassView->WithTotalsBeside(counts));
    auto* last = new QGroupBox(QStringLiteral("Time of last successful call"), page);
    last->setObjectName(QStringLiteral("GroupBox4"));
    auto* lastLayout = new QVBoxLayout(last);
    CallTimeLb = new QLabel(last);
    lastLayout->addWidget(CallTimeLb);
    layout->addWidget(last);
    layout->addStretch(1);
    return page;
}

// Builds one log tab and returns its heading, file-name label and list through the references;
// both log tabs are built the same way.
QWidget* TJEXCallHandlerMainForm::BuildLogPage(QLabel*& heading, QLabel*& nameLabel,
                                               QPlainTextEdit*& list) {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    heading = new QLabel(QStringLiteral("Log File Name:"), page);
    layout->addWidget(heading, 0, 0);
    nameLabel = new QLabel(page);
    layout->addWidget(nameLabel, 0, 1);
    // A click on the heading or the name opens the log in the viewer.
    for (QLabel* clickable : {heading, nameLabel}) {
        clickable->setCursor(Qt::PointingHandCursor);
        // The form filters these labels' events; eventFilter maps each label to the log it opens.
        clickable->installEventFilter(this);
    }
    layout->setColumnStretch(1, 1);
    list = new QPlainTextEdit(page);
    list->setReadOnly(true);
    list->setUndoRedoEnabled(false); // a read-only list needs no history of its lines
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font keeps columns of log lines aligned, and with no wrap each entry stays on
    // one line.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(list, 1, 0, 1, 2);
    return page;
}

// ---- Creation, single instance, first activation -------------------------------------------

void TJEXCallHandlerMainForm::FormCreate() {
    // The loggers come first: the bus window's report lambda and the first log lines below both
    // write to them.
    SetSysDateFormat();
    MsgLogList->clear();
    ErrorLogList->clear();
    CreateLoggers();

    QString error;
    // Reports from the bus window go to the log, and failures go to the error log.
    FBusWindow.SetReport([this](const QString& text, bool failure) {
        if (failure)
            LogFailMsg(text);
        else
            LogMsg(text);
    });
    // A bus window that cannot open is reported only on standard error and the form goes on;
    // SetStartVars then skips the caption, as it checks IsOpen.
    if (!FBusWindow.Open(windowTitle(), error))
        std::fprintf(stderr, "The window cannot take messages of the family: %s\n",
                     qPrintable(error));

    // When SetStartVars finds another running instance, it asks that one to restore, sets
    // QuitSystem and returns before setting the title and labels.
    SetStartVars();
    PageControl1->setCurrentIndex(0);
    TotalCallsCounter = TotalCallsSuccededCounter = TotalCallsFailedCounter = 0;
    // An empty line first separates this run from the previous one in the log files.
    LogAllMsg(QString());
    LogAllMsg(QStringLiteral("MIRN WEB Handler Started"));
    // HandleAppMessage ignores every message, JEXRestore included, until StartProcess sets this.
    StartAppMessageHandeling = false;
    Broadcast(JEXOpenConnection);
    // The hook passes every application message to HandleAppMessage. The handle is kept in
    // FAppMessageHook until FormDestroy resets it first of all.
    FAppMessageHook = platform::InstallAppMessageHook(
        [this](QObject*, const platform::TMsg& msg) { HandleAppMessage(msg); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // When the session asks to save data, the shutdown is logged once. While Exit is disabled,
        // as it is during a loop, the session manager is asked to cancel the shutdown.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            LogSystemShutdown();
            if (!ExitBtn->isEnabled())
                manager.cancel();
        });
    }
}

void TJEXCallHandlerMainForm::CreateLoggers() {
    const auto schedule = [this] { FDisplay->Schedule(); };
    // The normal view echoes to standard error and the error view does not. Both ask the throttle
    // for a display, and one flush writes both lists.
    FNrmLogView = std::make_unique<PlainTextLogView>(MsgLogList, TLogEcho::StandardError, schedule);
    FErrLogView = std::make_unique<PlainTextLogView>(ErrorLogList, TLogEcho::None, schedule);
    FDisplay->AddFlush([this] {
        FNrmLogView->Flush();
        FErrLogView->Flush();
    });
    FNrmFileNameLabel = std::make_unique<LabelLogCaption>(LogNameLabel);
    FErrFileNameLabel = std::make_unique<LabelLogCaption>(ErrorLogNameLabel);
    FLogger = std::make_unique<TzLogger>(GlbExePath);
    FMemInfoLogger = std::make_unique<TzSingleFileLogger>(GlbExePath);
    FMemInfo = std::make_unique<TMemoryInfo>();
    // Set-up failures go to standard error, and the form is built without them.
    GuardedLog([this] { SetUpLogger(); });
    // Lines from the Qt message log are written as plain error-log lines through the same guard,
    // so a failing write cannot throw out of Qt's handler.
    FQtMessages = std::make_unique<TQtMessageLog>([this](const QString& line) {
        GuardedLog([&] { FLogger->LogErrorPLainMsg(line, ilRoot, true); });
    });
    // The memory logger is set up only when memory logging is allowed; LogMemInfo checks the same
    // condition before each write.
    if (CanLogMemInfo())
        GuardedLog([this] { SetUpMemInfoLogger(); });
}

// The folder comes last: a folder that cannot be made leaves the rest set.
void TJEXCallHandlerMainForm::SetUpLogger() {
    FLogger->SetFileNamePrefix(JexCallHandlerLogNamePrefix);
    // The views and labels are the ones made in CreateLoggers. The form keeps ownership in
    // unique_ptrs and the logger gets raw pointers.
    FLogger->SetNormalLogView(FNrmLogView.get());
    FLogger->SetErrorLogView(FErrLogView.get());
    FLogger->SetNormalFileNameLabel(FNrmFileNameLabel.get());
    FLogger->SetErrorFileNameLabel(FErrFileNameLabel.get());
    FLogger->SetProgramVersion(ProgramVersionText());
    // The size limit and the number of files to keep are 0 unless change-over is on.
    FLogger->SetMaxAllowableFileSize(LogKiloBytesLimit());
    FLogger->SetMaxFilesToKeep(LogFilesToKeep());
    FLogger->SetFilePath(GlbLogFilePath);
}

void TJEXCallHandlerMainForm::SetUpMemInfoLogger() {
    FMemInfoLogger->SetFileNamePrefix(JexCallHandlerLogNamePrefix);
    // The suffix keeps the memory log apart from the normal log, which shares its prefix and
    // folder.
    FMemInfoLogger->SetFileNameSuffix(QStringLiteral("MemoryInfo"));
    FMemInfoLogger->SetProgramVersion(ProgramVersionText());
    FMemInfoLogger->SetMaxAllowableFileSize(LogKiloBytesLimit());
    FMemInfoLogger->SetMaxFilesToKeep(LogFilesToKeep());
    FMemInfoLogger->SetFilePath(GlbLogFilePath);
}

void TJEXCallHandlerMainForm::SetStartVars() {
    qint64 running = 0;
    // Another window on the bus with this class and the running caption means another instance.
    // That one is asked to restore, and this one is flagged to quit.
    if (IsCallHandlerActive(running)) {
        BringCallHandlerWindowToTop(running);
        QuitSystem = true;
        return;
    }
    // From here the title is the running caption that later instances look for. The bus window
    // gets it too, so the lookup can find this one.
    setWindowTitle(JexCallHandlerFormCaption);
    QString error;
    if (FBusWindow.IsOpen() && !FBusWindow.SetCaption(JexCallHandlerFormCaption, error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    Broadcast(JEXOpenConnection);
    CallTimeLb->clear();
    WaitToEndMsgPanel->clear();
    CancelRequested = FPgmWillEndAsExpected = FAlreadyLoggedShutDownMsg = false;
    ActivityInProgress = false;
    InStatusMsgLb->clear();
}

// FindWindow gives 0 when no window of this class and caption is on the bus.
bool TJEXCallHandlerMainForm::IsCallHandlerActive(qint64& handle) {
    handle = FBus.FindWindow(QString::fromLatin1(ClassName), JexCallHandlerFormCaption);
    return handle != 0;
}

void TJEXCallHandlerMainForm::BringCallHandlerWindowToTop(qint64 handle) {
    QString error;
    // In the other instance, JEXRestore reaches HandleAppMessage, which ignores it until that
    // instance's StartProcess has run.
    FBus.Post(handle, platform::TMsg{JEXRestore, 0, 0}, error);
    delayMilSecs(500);
    FBus.Post(handle, platform::TMsg{JEXRestore, 0, 0}, error);
}

void TJEXCallHandlerMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The first activation runs once the window is on screen and the message loop runs.
    if (!Initialised)
        QMetaObject::invokeMethod(this, &TJEXCallHandlerMainForm::FormActivate,
                                  Qt::QueuedConnection);
}

void TJEXCallHandlerMainForm::FormActivate() {
    if (Initialised)
        return;
    // Set first, so that a second queued call, from another show before this one ran, returns at
    // once.
    Initialised = true;
    // From here the data module's messages reach OnGeneralMsgEvent; FormCloseQuery and FormDestroy
    // clear the callback.
    FDataModule.OnGeneralMsg = [this](TGeneralMsgTypes kind, const QString& text) {
        OnGeneralMsgEvent(kind, text);
    };
    QuitSystem = false;
    CallTimeLb->clear();
    CancelBtn->setEnabled(false);
    ClearAbortedFlag();
    LineNoLb->setText(GLbUrlWeb);
    DisplayStatistics();
    DisplayCurrentCaller();
    // The application title follows the window's, and the application window's caption follows the
    // application title in turn.
    QApplication::setApplicationDisplayName(windowTitle());
    LogMemInfoStart();
    // The first activation starts processing without a click on Start.
    StartProcess();
}

// ---- Display and logging --------------------------------------------------------------------

void TJEXCallHandlerMainForm::DisplayStatus(const QString& text) {
    // The text goes through the display throttle rather than straight to the label; FlushDisplay
    // forces pending texts out.
    FDisplay->SetText(InStatusMsgLb, text);
    FPump.Run();
}

void TJEXCallHandlerMainForm::FlushDisplay() {
    FDisplay->Flush();
}

void TJEXCallHandlerMainForm::DisplayStatusAndLog(const QString& text) {
    DisplayStatus(text);
    LogMsg(text);
}

void TJEXCallHandlerMainForm::DisplayStatusAndLogFail(const QString& text) {
    DisplayStatus(text);
    LogFailMsg(text);
}

void TJEXCallHandlerMainForm::GuardedLog(const std::function<void()>& write) {
    // A failing log must not end the program: an exception must not leave a window's event
    // handler, and the work goes on without its log.
    try {
        write();
    } catch (const std::exception& e) {
        // Only std::exception is caught. The reason goes to standard error and is flushed at once.
        std::fprintf(stderr, "The log cannot be written: %s\n", e.what());
        std::fflush(stderr);
    }
}

void TJEXCallHandlerMainForm::LogMsg(const QString& text) {
    // Before CreateLoggers, and after FormDestroy resets the logger, lines are dropped without
    // error.
    if (FLogger)
        GuardedLog([&] { FLogger->LogMsg(text, ilRoot); });
}

void TJEXCallHandlerMainForm::LogWarnMsg(const QString& text) {
    if (FLogger)
        GuardedLog([&] { FLogger->LogWarningMsg(text, ilRoot); });
    // The pass view counts the warning even when there is no logger.
    FPassView->Warned();
}

void TJEXCallHandlerMainForm::LogFailMsg(const QString& text) {
    if (FLogger)
        GuardedLog([&] { FLogger->LogErrorMsg(text, ilRoot); });
}

void TJEXCallHandlerMainForm::LogMsgWithDesc(const QString& text) {
    // The current record's description is appended straight after the text, with no separator
    // added here.
    LogMsg(text + FDataModule.GetCurrJexRecDesc());
}

void TJEXCallHandlerMainForm::LogFailMsgWithDesc(const QString& text) {
    LogFailMsg(text + FDataModule.GetCurrJexRecDesc());
}

// The same line also goes to the memory log when memory logging is allowed, so start, end and
// cancel markers appear there too.
void TJEXCallHandlerMainForm::LogAllMsg(const QString& text) {
    if (FLogger)
        GuardedLog([&] { FLogger->LogAllPlainMsg(text, ilRoot, true); });
    LogMemInfo(text);
}

void TJEXCallHandlerMainForm::DoCriticalError(const QString& text) {
    DisplayStatus(text);
    // Two error lines: a fixed heading, then the text itself.
    LogFailMsg(_zS(QStringLiteral("Critical Error detected :")));
    LogFailMsg(text);
    FailMsgPanel->setText(_zS(QStringLiteral("Critical Error - See Log")));
    // Flushes the status, log lists and panel together rather than on the throttle's next turn.
    FDisplay->Flush(); // the operator is to see it all at once
    // SetToAbort and CancelRequested make the activity loop stop at its next check.
    SetToAbort();
    CancelRequested = true;
    // HandleAppMessage restores the minimised window on JEXRestore, so the operator sees the
    // error.
    platform::PostMessage(this, JEXRestore, 0, 0);
    // Only the first critical error sets the exit status; later ones leave it. The end is queued,
    // so it runs after this handler returns.
    if (FEndOnCriticalError && FExitStatus == 0) {
        FExitStatus = ExitCriticalError;
        QMetaObject::invokeMethod(this, &TJEXCallHandlerMainForm::EndAfterCriticalError,
                                  Qt::QueuedConnection);
    }
}

void TJEXCallHandlerMainForm::EndAfterCriticalError() {
    // A running loop ends at its next check and comes back here.
    if (FLoopRunning)
        return;
    // Exit is enabled first, or FormCloseQuery would refuse the close.
    ExitBtn->setEnabled(true);
    close();
    // The event loop ends with the critical error status as the program's exit code.
    QCoreApplication::exit(FExitStatus);
}

void TJEXCallHandlerMainForm::DisplayStatistics() {
    // Failed is derived rather than counted: for example, 10 calls with 7 successes show 3 failed.
    TotalCallsFailedCounter = TotalCallsCounter - TotalCallsSuccededCounter;
    FDisplay->SetText(ReadTimesLb, QString::number(TotalCallsCounter));
    FDisplay->SetText(FailTimesLb, QString::number(TotalCallsFailedCounter));
    FDisplay->SetText(SuccTimesLb, QString::number(TotalCallsSuccededCounter));
    FPassView->ShowFigures(PassFigures());
}

void TJEXCallHandlerMainForm::DisplayCurrentCaller() {
    // When both names are blank or spaces only, the label is cleared rather than showing a lone
    // comma.
    if (EmpLastName.trimmed().isEmpty() && EmpFirstName.trimmed().isEmpty())
        FDisplay->SetText(CallerNameLb, QString());
    else
        FDisplay->SetText(CallerNameLb, EmpLastName + QStringLiteral(", ") + EmpFirstName);
    FPump.Run();
}

void TJEXCallHandlerMainForm::ProcessMessages() {
    FPump.Run();
}

// Kinds not listed, and any unknown number, are ignored. Showing the current activity works the
// same as showing a status.
void TJEXCallHandlerMainForm::OnGeneralMsgEvent(int GMSgType, const QString& S) {
    switch (GMSgType) {
    case tgmsgDisplayCurrentActivity:
    case tgmsgDisplayStatus:
        DisplayStatus(S);
        break;
    case tgmsgDisplayStatusAndLog:
        DisplayStatusAndLog(S);
        break;
    case tgmsgDoCriticalError:
        DoCriticalError(S);
        break;
    case tgmsgLogMsg:
        LogMsg(S);
        break;
    case tgmsgLogMsgWithDesc:
        LogMsgWithDesc(S);
        break;
    case tgmsgLogFailMsgWithDesc:
        LogFailMsgWithDesc(S);
        break;
    case tgmsgLogFailMsg:
        LogFailMsg(S);
        break;
    default: // tgmsgUnknown, tgmsgDisplayActivityTime
        break;
    }
}

// ---- Abort operations -----------------------------------------------------------------------

void TJEXCallHandlerMainForm::SetToAbort() {
    // Sets both of the form's flags and the module's. ClearAbortedFlag clears only Aborted and the
    // module's flag, not FAbort.
    Aborted = true;
    FAbort = true;
    FDataModule.Aborted = true;
}

void TJEXCallHandlerMainForm::ClearAbortedFlag() {
    Aborted = false;
    FDataModule.Aborted = false;
}

// Pumps events so that a Cancel or a console command can run, copies an abort raised in the data
// module into Aborted, pumps again and returns the flag. The flag stays set until
// ClearAbortedFlag.
bool TJEXCallHandlerMainForm::AbortOperation() {
    KeepAlive();
    FPump.Run();
    if (FDataModule.Aborted)
        Aborted = true;
    FPump.Run();
    return Aborted;
}

// ---- Commands -------------------------------------------------------------------------------

void TJEXCallHandlerMainForm::StartBtnClick() {
    StartProcess();
}

void TJEXCallHandlerMainForm::CancelBtnClick() {
    // Marked as expected before logging, so the end line says "as Expected" and a later console
    // command does not log a second cancel.
    FPgmWillEndAsExpected = true;
    LogAllMsg(QStringLiteral(">>> User Cancelled the program (pressed local Cancel Button)... "
                             "program will stop running"));
    // CancelActivities only sets flags and buttons; a running loop sees the abort at its next
    // check.
    CancelActivities();
}

void TJEXCallHandlerMainForm::ExitBtnClick() {
    close();
}

bool TJEXCallHandlerMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // The heading on the Error List page opens the normal log too.
        if (watched == ErrorLogNameLabel)
            ErrorLogNameLabelClick();
        else if (watched == LogNameLabel || watched == LogHdgLb || watched == ErrorLogHdgLb)
            LogNameLabelClick();
    }
    // The event always goes on to the labels' own handling.
    return QMainWindow::eventFilter(watched, e);
}

void TJEXCallHandlerMainForm::LogNameLabelClick() {
    ViewLogFile(fkNormal);
}

void TJEXCallHandlerMainForm::ErrorLogNameLabelClick() {
    ViewLogFile(fkError);
}

void TJEXCallHandlerMainForm::ViewLogFile(TLogFileKind kind) {
    // The viewer is refused while Cancel is enabled, which is the case while a loop runs.
    if (CancelBtn->isEnabled()) {
        platform::UserInterface().ShowMessage(
            _zS(QStringLiteral("You must stop/cancel the program from running if you wish to "
                               "view the log file")));
        return;
    }
    if (!FLogger)
        return;
    if (kind == fkError)
        ZViewFil_Execute(FLogger->ErrorFullFileName(), _zS(QStringLiteral("Error Log")), this);
    else
        ZViewFil_Execute(FLogger->NormalFullFileName(), _zS(QStringLiteral("Normal Log")), this);
}

void TJEXCallHandlerMainForm::AboutClick() {
    ShowModal(*AboutBox);
}

void TJEXCallHandlerMainForm::StartProcess() {
    // One loop at a time: the menu item stays enabled while the loop runs.
    if (ActivityLoopRunning())
        return;
    QuitSystem = false;
    // Without the company settings, the program is flagged to quit and no loop starts.
    if (!FDataModule.ReadInCompanyIniVars()) {
        QuitSystem = true;
        return;
    }
    // In this mode the message is shown and logged, and no loop starts, so the buttons stay as
    // they were.
    if (GlbNotIntegratedWithQIVMode) {
        DisplayStatusAndLog(QStringLiteral(
            "You are running TAVL with \"QIV Integrated Mode\" disabled. When you have set all "
            "the options, please enable QIV Integrated Mode to connects with QIV."));
        return;
    }
    FDataModule.InzVars();
    // From here console commands are handled, even if opening the databases below fails.
    StartAppMessageHandeling = true;
    if (!ConnectDb) {
        // If a database or table fails to open, the start ends here and ConnectDb stays false, so
        // the next start tries again.
        if (!FDataModule.OpenDatabases() || !FDataModule.OpenLocalDBTables())
            return;
        ConnectDb = true;
    }
    FAbort = false;
    FDataModule.Aborted = false;
    FPgmWillEndAsExpected = false;
    ShowLoopRunning();
    // The window minimises while running; JEXRestore brings it back.
    showMinimized();
    // Records that a start message is pending; PerformActivities clears it when the message
    // arrives.
    FLoopPosted = true;
    // The loop starts from the posted message, after this handler returns, not inside it.
    platform::PostMessage(this, WM_UserPerformActivities, 0, 0);
}

void TJEXCallHandlerMainForm::ShowLoopRunning() {
    CancelBtn->setEnabled(true);
    ExitBtn->setEnabled(false);
    StartBtn->setEnabled(false);
}

void TJEXCallHandlerMainForm::CancelActivities() {
    // Sets only the module's abort, not the form's Aborted, and moves the buttons back to the
    // stopped state.
    FAbort = true;
    FDataModule.Aborted = true;
    ActivityInProgress = false;
    StartBtn->setEnabled(true);
    ExitBtn->setEnabled(true);
    CancelBtn->setEnabled(false);
    WaitToEndMsgPanel->clear();
    FPassView->ClearNotice();
}

void TJEXCallHandlerMainForm::StopActivities(bool immediate) {
    // If a stop is already requested or an abort is already set, further calls do nothing.
    if (CancelRequested || AbortOperation())
        return;
    // Immediate also sets Aborted in the form and module. Otherwise only FAbort and
    // CancelRequested are set below, and a pass in progress may finish.
    if (immediate)
        SetToAbort();
    else if (ActivityInProgress)
        WaitToEndMsgPanel->setText(
            _zS(QStringLiteral("Waiting For Process To End Before Stopping")));
    FAbort = true;
    CancelRequested = true;
    ActivityInProgress = false;
    QCoreApplication::processEvents();
    // Tables are closed before the cancel is posted.
    FDataModule.CloseAllOpenDBTable();
    // The buttons change when this message reaches event(), which calls CancelActivities.
    platform::PostMessage(this, WM_UserDoCancelActivities, 0, 0);
}

void TJEXCallHandlerMainForm::HandleAppMessage(const platform::TMsg& msg) {
    if (!StartAppMessageHandeling || msg.Msg == 0)
        return;
    // Logs the console cancel unless a cancel is already marked as expected, then marks the end as
    // expected.
    const auto logConsoleLine = [this](const char* kind) {
        if (!FPgmWillEndAsExpected)
            LogAllMsg(QStringLiteral(">>> User Cancelled the program (From Console (%1 Cancel "
                                     "Action))... program will stop running")
                          .arg(QLatin1String(kind)));
        FPgmWillEndAsExpected = true;
    };
    if (msg.Msg == JEXRestore) {
        RestoreAndBringToFront();
    } else if (msg.Msg == JEXEndCallHandlerNow || msg.Msg == JEXEndConnectionNow) {
        StopActivities(true);
        logConsoleLine("Immediate");
        // CloseProgram closes the window; a running loop ends at its next check.
        CloseProgram();
    } else if (msg.Msg == JEXEndCallHandlerWait || msg.Msg == JEXEndConnectionWait) {
        StopActivities(false);
        logConsoleLine("Wait");
        StopActivities(false);
        CloseProgram();
    }
}

void TJEXCallHandlerMainForm::CloseProgram() {
    // Exit first, so that the close check lets the window go while the loop has not yet come
    // back; the loop ends at its next check.
    ExitBtn->setEnabled(true);
    close();
}

void TJEXCallHandlerMainForm::RestoreAndBringToFront() {
    showNormal();
    raise();
    activateWindow();
}

void TJEXCallHandlerMainForm::LogSystemShutdown() {
    // Both the session's save request and SessionEnd call this, and only the first call logs.
    if (FAlreadyLoggedShutDownMsg)
        return;
    FAlreadyLoggedShutDownMsg = true;
    LogAllMsg(QStringLiteral(
        "***** Windows System Ended the program (Shutdown,Reboot, Task Manager + other non TAVL "
        "proram ... program will stop running"));
}

void TJEXCallHandlerMainForm::SessionEnd() {
    LogSystemShutdown();
    SetToAbort();
    CancelRequested = true;
    // CloseProgram enables Exit, so the close is accepted even while the loop runs; quit then ends
    // the event loop.
    CloseProgram();
    QCoreApplication::quit();
}

// ---- Messages, closing, destruction ---------------------------------------------------------

bool TJEXCallHandlerMainForm::event(QEvent* e) {
    // Only bus messages are handled here; every other event goes to QMainWindow.
    if (e->type() != platform::WindowMessageEvent::EventType())
        return QMainWindow::event(e);
    // During destruction, bus messages are accepted and dropped.
    if (FDestroying)
        return true;
    const platform::TMsg& msg = static_cast<platform::WindowMessageEvent*>(e)->Message();
    if (msg.Msg == WM_UserPerformActivities)
        PerformActivities(msg);
    else if (msg.Msg == WM_UserDoCancelActivities)
        CancelActivities();
    // Bus messages with other numbers are accepted without action.
    return true;
}

void TJEXCallHandlerMainForm::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery()) {
        e->accept();
    } else {
        e->ignore();
        // The pass view shows that the close was refused.
        FPassView->CloseRefused();
    }
}

bool TJEXCallHandlerMainForm::FormCloseQuery() {
    // Exit is disabled while a loop runs, so the window cannot close then; CloseProgram and
    // EndAfterCriticalError enable it first.
    if (!ExitBtn->isEnabled())
        return false;
    RegSaveCompStatus(this, RegPath, objectName());
    FDataModule.CloseAllOpenDBTable();
    // Clearing the callback stops later messages from the data module reaching this form.
    FDataModule.OnGeneralMsg = nullptr;
    return true;
}

void TJEXCallHandlerMainForm::FormDestroy() {
    // Writing the last lines lets queued messages run; none of them may act on a window that
    // is going.
    FDestroying = true;
    // The hook and the Qt message log go first, so nothing reaches the form while the last lines
    // are written.
    FAppMessageHook.reset();
    FQtMessages.reset();
    LogMemInfoCaptureStr();
    if (FLogger) {
        // Error and warning counts come first. The end line then says whether the end was
        // expected, as after Cancel or a console command.
        GuardedLog([this] { FLogger->LogMsgAllErrWrnCounts(); });
        LogAllMsg(QStringLiteral("MIRN WEB Handler Ended") +
                  (FPgmWillEndAsExpected ? QStringLiteral(" as Expected")
                                         : QStringLiteral(" **** UnExpectedly ****")));
        // LogMsg and the other log calls do nothing from here, as FLogger is null.
        FLogger.reset();
    }
    FMemInfoLogger.reset();
    FMemInfo.reset();
    FDataModule.OnGeneralMsg = nullptr;
    // Other windows on the bus learn that the connection has closed; FormCreate broadcast its
    // opening.
    Broadcast(JEXCloseConnection);
}

void TJEXCallHandlerMainForm::Broadcast(quint32 msg) {
    // Every broadcast carries this form's bus window handle in its third field.
    FBus.Broadcast(platform::TMsg{msg, 0, FBusWindow.Handle()});
}

// ---- The memory log -----------------------------------------------------------------------

void TJEXCallHandlerMainForm::LogMemInfo(const QString& text) {
    // Writes only when memory logging is allowed, the same check made before setting the memory
    // logger up.
    if (CanLogMemInfo())
        GuardedLog([&] { FMemInfoLogger->LogMsg(text, ilRoot); });
}
