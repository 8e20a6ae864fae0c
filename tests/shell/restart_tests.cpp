// Tests of the daily and memory restarts and the memory log.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "logging/zSingleFileLogger.h"
#include "platform/memstatus.h"
#include "util/inifiles.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Heap figures that the test sets; the system figures stay 0.
class ScriptedMemory final : public platform::IMemoryStatus {
public:
    std::optional<qint64> HeapBytesInUse() const override { return Heap; }
    platform::TSystemMemoryStatus SystemStatus() const override { return {}; }
    qint64 Heap = 1000 * 1024;
};

const QString RestartLine = QStringLiteral(">>> Restarting program ");

} // namespace

// No restarter in the program folder: the launch fails, the program stays open, the next
// pass opens the tables again, and the day's restart is not tried twice.
TEST_F(MainFormTest, TheDailyRestartFiresOnceAfterItsTimeAndSurvivesAMissingRestarter) {
    MainIniName = FProgramFolder.MainIni();
    GlbMirnWebHandlerReStartTime = EncodeTime(10, 1, 0, 0); // the clock starts at 10:00:00
    GlbMirnWebHandlerReStartLastDate = NoDateValue;
    FForm->RealRestartCheck = true;
    bool closeRefused = false;
    bool runningButtons = false;
    FScript = [&](int wait) {
        if (wait != 121 + 60) // in the third pass's idle wait
            return;
        // The loop goes on after the failed launch, and the buttons say so.
        runningButtons = FForm->CancelBtn->isEnabled() && !FForm->StartBtn->isEnabled() &&
                         !FForm->ExitBtn->isEnabled();
        closeRefused = !FForm->close() && FForm->isVisible();
        FForm->CancelBtn->click();
    };
    RunUntilIdle();
    EXPECT_TRUE(runningButtons);
    EXPECT_TRUE(closeRefused) << "Exit is refused while the loop runs";
    EXPECT_TRUE(FForm->StartBtn->isEnabled());

    EXPECT_EQ(CountLogLines(RestartLine +
                            QStringLiteral("at scheduled time to Clean up and renew process")),
              1);
    EXPECT_EQ(CountLogLines(QStringLiteral(
                  "Exception Error in PerformActivitiesOnePass : Program Chaining Error :")),
              1);
    // The line is wrapped where the paths in it end, so the text is looked for unwrapped.
    EXPECT_TRUE(FForm->MsgLogList->toPlainText()
                    .remove(QLatin1Char('\n') + QString(27, QLatin1Char(' ')))
                    .contains(QStringLiteral("File not found")));
    EXPECT_EQ(GetIniStr(MainIniName, QStringLiteral("Setup"),
                        QStringLiteral("MirnWebHandlerReStartLastDate")),
              QStringLiteral("2026.01.15"));
    // The first pass ended before 10:01, the second restarted (and failed), the third ran at
    // once on tables opened again.
    EXPECT_EQ(CountLogLines(QStringLiteral("Process started... connecting to: ")), 3);
    EXPECT_TRUE(FForm->ConnectDb);
    EXPECT_TRUE(FForm->isVisible());
}

TEST_F(MainFormTest, AMemoryRestartLogsTheCaptureFiguresBeforeTheRestartLine) {
    ScriptedMemory memory;
    const platform::ScopedMemoryStatus memoryScope(memory);
    GlbMnHnMemLogging = true;
    GlbMnHnMemLogRestartLimit = 3;
    GlbMirnWebHandlerReStartTime = EncodeTime(23, 59, 59, 0);
    GlbMirnWebHandlerReStartLastDate = EncodeDate(2026, 1, 15);
    MainIniName = FProgramFolder.MainIni();
    FForm.reset();
    FForm = std::make_unique<TestForm>(FDataModule, platform::DefaultBus());
    FForm->RealRestartCheck = true;
    FForm->OnLandLine = [&] { memory.Heap = 4000 * 1024; }; // grows past three times its start
    FScript = [&](int wait) {
        if (wait == 3)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();

    ASSERT_TRUE(FForm->MemInfoLogger());
    QFile log(FForm->MemInfoLogger()->FullFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const qsizetype restart = text.indexOf(RestartLine + QStringLiteral("due to memory usage"));
    const qsizetype capture = text.indexOf(QStringLiteral("UrlLine_ProcessCallMainLine"));
    ASSERT_GE(restart, 0) << text.toStdString();
    ASSERT_GE(capture, 0) << text.toStdString();
    EXPECT_LT(capture, restart);
}
