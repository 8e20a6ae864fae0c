// Tests of the main window and its activity loop.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "config/zInter.h"
#include "program_folder.h"
#include "tables_fixture.h"
#include "util/inifiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <stdexcept>

namespace {

// The default == compares Start, Cancel and Exit, and the operator<< below lets a failed EXPECT_EQ
// print both states.
struct ButtonStates {
    bool Start, Cancel, Exit;
    bool operator==(const ButtonStates&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ButtonStates& s) {
    return os << "Start " << s.Start << ", Cancel " << s.Cancel << ", Exit " << s.Exit;
}

ButtonStates States(const TJEXCallHandlerMainForm& form) {
    return {form.StartBtn->isEnabled(), form.CancelBtn->isEnabled(), form.ExitBtn->isEnabled()};
}

// The loop logs this prefix once at the start of each pass, so counting lines that hold it counts
// passes.
const QString PassStarted = QStringLiteral("Process started... connecting to: ");

} // namespace

TEST_F(MainFormTest, CreationShowsThePagesAndTakesTheHandlersCaption) {
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("TAVL - MIRN WEB Handler"));
    EXPECT_EQ(FForm->PageControl1->count(), 4);
    EXPECT_EQ(FForm->PageControl1->tabText(3), QStringLiteral("Error List"));
    EXPECT_EQ(FForm->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(FForm->TraceViewBtn->isVisibleTo(FForm.get()));
    EXPECT_EQ(CountLogLines(QStringLiteral("MIRN WEB Handler Started")), 1);
    // Looking up the window's class and caption on the bus must return the window's own handle.
    EXPECT_EQ(platform::DefaultBus().FindWindow(QStringLiteral("TJEXCallHandlerMainForm"),
                                                QStringLiteral("TAVL - MIRN WEB Handler")),
              FForm->Handle());
}

// Four snapshots: after creation, after the first activation, while the loop runs and after a
// cancel. A critical error is then checked against the running state.
TEST_F(MainFormTest, ButtonStatesFollowTheLoop) {
    EXPECT_EQ(States(*FForm), (ButtonStates{true, true, true})) << "after creation";

    // Integration switched off: the first activation goes through, StartProcess does not.
    GlbNotIntegratedWithQIVMode = true;
    RunUntilIdle();
    EXPECT_EQ(States(*FForm), (ButtonStates{true, false, true})) << "after first activation";
    EXPECT_EQ(CountLogLines(QStringLiteral("\"QIV Integrated Mode\" disabled")), 1);

    GlbNotIntegratedWithQIVMode = false;
    ButtonStates running{};
    // FScript is called with the running count of one-second waits. At wait 3 it records the
    // states while the loop runs, then cancels.
    FScript = [&](int wait) {
        if (wait == 3) {
            running = States(*FForm);
            FForm->CancelBtn->click();
        }
    };
    FForm->StartBtn->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(running, (ButtonStates{false, true, false})) << "while the loop runs";
    EXPECT_EQ(States(*FForm), (ButtonStates{true, false, true})) << "after a cancel";
    EXPECT_FALSE(FForm->ActivityLoopRunning());

    // A critical error leaves the buttons as they were and ends the loop.
    FScript = [&](int wait) {
        if (wait == 6)
            FForm->DoCriticalError(QStringLiteral("The call-in table cannot be written"));
    };
    FForm->StartBtn->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(FForm->ActivityLoopRunning());
    EXPECT_EQ(States(*FForm), (ButtonStates{false, true, false})) << "after a critical error";
    EXPECT_EQ(FForm->FailMsgPanel->text(), QStringLiteral("Critical Error - See Log"));
    EXPECT_EQ(FForm->ErrorLogList->toPlainText().count(QStringLiteral("Critical Error detected :")),
              1);
}

TEST_F(MainFormTest, IdleCountDownShowsEachSecondAndIsClearedAtTheEnd) {
    QStringList shown;
    FScript = [&](int) { shown << FForm->WaitToEndMsgPanel->text(); };
    FForm->IdleForSecs(120);

    const QString text =
        QStringLiteral("%1 of 120 seconds elapsed so far waiting for next scheduled activity");
    // A 120-second wait shows 121 texts, one for each count from 0 through 120, then clears the
    // panel.
    ASSERT_EQ(shown.size(), 121);
    for (int i = 0; i <= 120; ++i)
        EXPECT_EQ(shown[i], text.arg(i));
    EXPECT_TRUE(FForm->WaitToEndMsgPanel->text().isEmpty());
    EXPECT_GT(FClock.WaitedMs(), 120000u);

    // A zero-second wait makes no call to FScript, so the count stays at 121.
    FForm->IdleForSecs(0);
    EXPECT_EQ(shown.size(), 121) << "a wait of 0 seconds returns at once";
}

TEST_F(MainFormTest, IdleWaitAcrossATickWrapIsLengthenedNeverShortened) {
    // The tick counter sits 3500 ms before its 32-bit wrap. Four one-second waits pass the wrap
    // (4000 ms), and the full 10 s then starts again from the wrap. That gives at least 14000 ms,
    // and 16000 ms is the upper bound allowed.
    FClock.SetTicks(0xFFFFFFFFu - 3500u);
    FForm->IdleForSecs(10);
    // Four waits up to the wrap, then the full ten seconds from the wrap.
    EXPECT_GE(FClock.WaitedMs(), 14000u);
    EXPECT_LE(FClock.WaitedMs(), 16000u);
}

TEST_F(MainFormTest, CancelDuringTheIdleWaitEndsTheLoopWithinASecond) {
    quint32 cancelledAt = 0;
    FScript = [&](int wait) {
        // The cancel lands in the first pass's idle wait; the loop must stop within 1000 ticks
        // without starting a second pass.
        if (wait == 30) {
            cancelledAt = FClock.TickCount();
            FForm->CancelBtn->click();
        }
    };
    RunUntilIdle();
    EXPECT_FALSE(FForm->ActivityLoopRunning());
    EXPECT_LE(FClock.TickCount() - cancelledAt, 1000u);
    EXPECT_EQ(CountLogLines(PassStarted), 1) << "no further pass";
    EXPECT_EQ(CountLogLines(
                  QStringLiteral(">>> User Cancelled the program (pressed local Cancel Button)")),
              1);
    EXPECT_TRUE(FForm->WaitToEndMsgPanel->text().isEmpty());
    EXPECT_EQ(FForm->ReadTimesLb->text(), QStringLiteral("0")) << "statistics stay visible";
}

TEST_F(MainFormTest, PassesRepeatAfterTheIdleTimeAndLogWhenOffline) {
    FNetwork.Connected = false;
    int landLineCycles = 0;
    FForm->OnLandLine = [&] { ++landLineCycles; };
    FScript = [&](int wait) {
        // Each completed idle wait takes 121 calls, so wait 247 falls 5 calls into the third
        // pass's idle wait. Each of the three passes logs the offline line once, and the download
        // hook never runs.
        if (wait == 121 * 2 + 5) // in the third pass's idle wait
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    EXPECT_EQ(CountLogLines(PassStarted), 3);
    EXPECT_EQ(CountLogLines(QStringLiteral("Internet connection is not available, please check the "
                                           "internet connection.")),
              3);
    EXPECT_EQ(landLineCycles, 0) << "no download without a connection";
}

TEST_F(MainFormTest, AnExceptionInAStageStartsTheNextPassWithoutIdling) {
    QList<int> passStarts;
    int raised = 0;
    // passStarts records the wait count at each pass's download. {0, 0} shows that the second pass
    // began with no idle wait after the first pass's exception.
    FForm->OnLandLine = [&] { passStarts << FWaits; };
    FForm->OnRestartCheck = [&] {
        if (raised++ < 1)
            throw std::runtime_error("restarter cannot be started");
    };
    FScript = [&](int wait) {
        if (wait == 10)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    EXPECT_EQ(passStarts, QList<int>({0, 0}));
    EXPECT_EQ(CountLogLines(QStringLiteral(
                  "Exception Error in PerformActivitiesOnePass : restarter cannot be started")),
              1);
}

TEST_F(MainFormTest, AStageThatFailsEveryPassDoesNotSpin) {
    QList<int> passStarts;
    FForm->OnLandLine = [&] { passStarts << FWaits; };
    FForm->OnRestartCheck = [] { throw std::runtime_error("always"); };
    FScript = [&](int wait) {
        if (wait == 121 * 2 + 5)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    // The first failure is retried at once, later ones after the idle time.
    EXPECT_EQ(passStarts, QList<int>({0, 0, 121, 242}));
}

TEST_F(MainFormTest, AnExceptionInTheDownloadStepIsLoggedAndThePassIdles) {
    QList<int> passStarts;
    FForm->OnLandLine = [&] {
        passStarts << FWaits;
        throw std::runtime_error("bad page");
    };
    FScript = [&](int wait) {
        if (wait == 125)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    // A throwing download logs its exception and idles for a full 121 waits before the next pass,
    // and no "Process ended" line is written. Wait 125 cancels during the second pass.
    EXPECT_EQ(passStarts, QList<int>({0, 121}));
    EXPECT_EQ(CountLogLines(QStringLiteral("Exception Error in ProcessCallMainLine : bad page")),
              2);
    EXPECT_EQ(CountLogLines(QStringLiteral("Process ended... waiting for the next Process")), 0);
}

TEST_F(MainFormTest, FileStartWhileTheLoopRunsStartsNothing) {
    int nestedPasses = 0;
    FForm->OnLandLine = [&] { ++nestedPasses; };
    FScript = [&](int wait) {
        // Triggering File Start at wait 2, while the loop is running, must not start a nested
        // pass; wait 20 then ends the loop.
        if (wait == 2)
            FForm->mnuStart->trigger();
        if (wait == 20)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    EXPECT_EQ(nestedPasses, 1);
    EXPECT_EQ(CountLogLines(PassStarted), 1);
    EXPECT_FALSE(FForm->ActivityLoopRunning());
}

TEST_F(MainFormTest, EndMessagesBeforeStartProcessAreIgnored) {
    // The first activation runs with integration off, so StartAppMessageHandeling stays false
    // while the end messages are posted.
    GlbNotIntegratedWithQIVMode = true;
    RunUntilIdle();
    ASSERT_FALSE(FForm->StartAppMessageHandeling);
    int arrived = 0;
    // The hook counts both end messages as they arrive, so PumpUntil proves they were delivered
    // before the checks. The window stays shown, no cancel is requested and no console line is
    // logged.
    auto counter = platform::InstallAppMessageHook([&](QObject*, const platform::TMsg& msg) {
        if (msg.Msg == JEXEndCallHandlerNow || msg.Msg == JEXEndCallHandlerWait)
            ++arrived;
    });
    QString error;
    for (quint32 msg : {quint32(JEXEndCallHandlerNow), quint32(JEXEndCallHandlerWait)})
        ASSERT_TRUE(platform::DefaultBus().Post(FForm->Handle(), platform::TMsg{msg, 0, 0}, error));
    ASSERT_TRUE(PumpUntil([&] { return arrived == 2; }));
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_FALSE(FForm->CancelRequested);
    EXPECT_EQ(CountLogLines(QStringLiteral("From Console")), 0);
}

TEST_F(MainFormTest, TwoEndMessagesLogTheConsoleLineOnceAndCloseTheWindow) {
    FScript = [&](int wait) {
        if (wait == 4) {
            // At wait 4, two end messages are posted back to back. The window must close with
            // FPgmWillEndAsExpected set, and the loop must have run only one pass.
            platform::PostMessage(FForm.get(), JEXEndCallHandlerWait, 0, 0);
            platform::PostMessage(FForm.get(), JEXEndConnectionNow, 0, 0);
        }
    };
    RunUntilIdle();
    EXPECT_FALSE(FForm->ActivityLoopRunning());
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_TRUE(FForm->FPgmWillEndAsExpected);
    // The second message is handled nested inside the first one's stop; whichever logs
    // first, the console line appears once.
    EXPECT_EQ(CountLogLines(QStringLiteral(">>> User Cancelled the program (From Console (")), 1);
    EXPECT_EQ(CountLogLines(QStringLiteral("Cancel Action))... program will stop running")), 1);
    EXPECT_EQ(CountLogLines(PassStarted), 1);
}

TEST_F(MainFormTest, SessionEndLogsTheShutdownLineOnce) {
    FScript = [&](int wait) {
        if (wait == 3) {
            // The query logs the shutdown line and the notice then ends the loop and hides the
            // window, with the line written once and the end marked as unexpected.
            FForm->LogSystemShutdown(); // the query
            FForm->SessionEnd();        // then the notice
        }
    };
    RunUntilIdle();
    EXPECT_FALSE(FForm->ActivityLoopRunning());
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_EQ(CountLogLines(QStringLiteral("***** Windows System Ended the program")), 1);
    EXPECT_FALSE(FForm->FPgmWillEndAsExpected);
}

TEST_F(MainFormTest, ExitIsRefusedWhileTheLoopRuns) {
    bool visibleAfterExit = false;
    FScript = [&](int wait) {
        if (wait == 2) {
            // Exit is triggered while the loop runs and the window must stay shown; after the
            // cancel, the same action closes it.
            FForm->mnuExit->trigger();
            visibleAfterExit = FForm->isVisible();
            FForm->CancelBtn->click();
        }
    };
    RunUntilIdle();
    EXPECT_TRUE(visibleAfterExit);
    FForm->mnuExit->trigger();
    EXPECT_FALSE(FForm->isVisible());
}

TEST_F(MainFormTest, GeneralMessagesOfTheDataModuleReachTheWindow) {
    GlbNotIntegratedWithQIVMode = true;
    // OnGeneralMsg is empty until the first activation installs it, so the ASSERT guards the calls
    // below.
    RunUntilIdle(); // the first activation installs the handler
    ASSERT_TRUE(FDataModule.OnGeneralMsg);
    // A display-status message is shown without being logged, a fail message reaches the Error
    // List once, and an activity-time message is dropped.
    FDataModule.OnGeneralMsg(tgmsgDisplayStatus, QStringLiteral("shown only"));
    FForm->FlushDisplay();
    EXPECT_EQ(FForm->InStatusMsgLb->text(), QStringLiteral("shown only"));
    FDataModule.OnGeneralMsg(tgmsgLogFailMsg, QStringLiteral("a failure"));
    FDataModule.OnGeneralMsg(tgmsgDisplayActivityTime, QStringLiteral("ignored"));
    EXPECT_EQ(CountLogLines(QStringLiteral("shown only")), 0);
    EXPECT_EQ(FForm->ErrorLogList->toPlainText().count(QStringLiteral("a failure")), 1);
    EXPECT_EQ(CountLogLines(QStringLiteral("ignored")), 0);

    FForm->EmpLastName = QStringLiteral("Smith");
    FForm->EmpFirstName = QStringLiteral("Ann");
    // The caller label joins the names as "last, first".
    FForm->DisplayCurrentCaller();
    FForm->FlushDisplay();
    EXPECT_EQ(FForm->CallerNameLb->text(), QStringLiteral("Smith, Ann"));
}

TEST_F(MainFormTest, InstallationSettingsReachTheWindow) {
    // The window is destroyed before the settings change, and a new one is made only after
    // GlobalSettingsStartUp has loaded them.
    FForm.reset();
    ProgramFolder program(QStringLiteral("https://mirn.example/api"));
    InstallHandlerTables(program);
    // An idle setting of 1 shows up in the countdown as 60 seconds, which firstIdleText checks.
    SetIniStr(program.MainIni(), QStringLiteral("Global"), QStringLiteral("MirnWebIdlTime"),
              QStringLiteral("1"));
    SetIniStr(program.ExeDir() + QStringLiteral("Language.INI"), QStringLiteral("Setup"),
              QStringLiteral("RecStrFileName"), program.Path(QStringLiteral("es.txt")));
    QFile strings(program.Path(QStringLiteral("es.txt")));
    ASSERT_TRUE(strings.open(QIODevice::WriteOnly));
    // The strings file pairs the English caption with its replacement, separated by "~|~"; the new
    // window's title must show the replacement.
    strings.write("TAVL - MIRN WEB Handler~|~TAVL - Gestor MIRN\r\n");
    strings.close();
    InitResourceStrings(program.ExeDir());
    // TerminateRequested is cleared beforehand, so the check after startup reflects only this
    // call.
    TerminateRequested = false;
    GlobalSettingsStartUp(program.ExeDir(), {QStringLiteral("tavl-mirn-handler")});
    ASSERT_FALSE(TerminateRequested);

    FForm = std::make_unique<TestForm>(FDataModule, platform::DefaultBus());
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral("TAVL - Gestor MIRN"));
    QString firstIdleText;
    FScript = [&](int wait) {
        // Wait 1 records the idle text from the first countdown, and wait 3 ends the loop.
        if (wait == 1)
            firstIdleText = FForm->WaitToEndMsgPanel->text();
        if (wait == 3)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    // The configured address appears on the line label and in the pass-start log line.
    EXPECT_EQ(FForm->LineNoLb->text(), QStringLiteral("https://mirn.example/api"));
    EXPECT_TRUE(firstIdleText.startsWith(QStringLiteral("0 of 60 seconds")))
        << firstIdleText.toStdString();
    EXPECT_EQ(
        CountLogLines(QStringLiteral("Process started... connecting to: https://mirn.example/api")),
        1);
}
