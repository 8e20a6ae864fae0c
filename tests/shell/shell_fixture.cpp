// A main window with scripted pass stages, and the shell tests' bus folder.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "config/zInter.h"
#include "tables_fixture.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>

namespace {

// Every test of this program shares one private bus folder; the family's messages are
// registered there once, as the program does at start.
class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FTemp = std::make_unique<TempFolder>();
        qputenv("VYX_BUS_DIR", FTemp->FilePath(QStringLiteral("bus")).toUtf8());
        qputenv("VYX_REGISTRY_FILE", FTemp->FilePath(QStringLiteral("registry.ini")).toUtf8());
        RegPath = QStringLiteral("Software\\VYX\\TAVL\\ControlPanel\\FormInfo\\V2016.003");
        QString error;
        ASSERT_TRUE(platform::DefaultBus().Ready(error)) << error.toStdString();
        RegisterTavlMessages();
    }

private:
    std::unique_ptr<TempFolder> FTemp;
};

[[maybe_unused]] const auto* const GEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

constexpr int MaxWaits = 5000;

} // namespace

MainFormTest::MainFormTest() {
    GlbMirnWebHandlerIdlTime = 2;
    GlbNotIntegratedWithQIVMode = false;
    GLbUrlWeb = QStringLiteral("http://127.0.0.1:9/");
    QuitSystem = false;
    JexCallHandlerFormCaption = QStringLiteral("TAVL - MIRN WEB Handler");
    sResStrList.clear();
    tResStrList.clear();
    GlbExePath = FProgramFolder.ExeDir();
    GlbLogFilePath = GlbExePath + QStringLiteral("Logs/");
    // An installed data folder: the tables and the product settings the data module checks.
    InstallHandlerTables(FProgramFolder);
    FirstCompanyDBPath = GlbLocalDataDir = FProgramFolder.DataDir();
    GlbLandLineCallId = QStringLiteral("100");
    GlbGpsPatrolId = QStringLiteral("200");
    GlbIsAltDatabaseEnabled = false;
    GlbAutoChangeLogWhenOverLoad = false;
    GlbMnHnMemLogging = false;
    FForm = std::make_unique<TestForm>(FDataModule, platform::DefaultBus());
    FClock.OnWait([this](ManualClock&) {
        ++FWaits;
        if (FWaits > MaxWaits) { // a loop that does not stop: end it so the test can fail
            FRunaway = true;
            FForm->SetToAbort();
            FForm->CancelRequested = true;
        }
        if (FScript)
            FScript(FWaits);
    });
}

MainFormTest::~MainFormTest() {
    FForm.reset();
    QCoreApplication::processEvents();
}

void MainFormTest::RunUntilIdle() {
    FForm->show();
    // The first activation is queued; it posts the loop's message, whose handler returns
    // only when the loop ends.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(FRunaway) << "the activity loop did not stop";
}

QStringList MainFormTest::LogLines() const {
    FForm->FlushDisplay(); // lines wait for the window's next repaint
    return FForm->MsgLogList->toPlainText().split(QLatin1Char('\n'));
}

int MainFormTest::CountLogLines(const QString& text) const {
    int count = 0;
    for (const QString& line : LogLines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

bool MainFormTest::PumpUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

void SimMainFormTest::ServeFromSim(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols) {
    const QString data = FSimFolder.Write(
        "sim.json", MirnSimProcess::DataJson("acme", "u", "p", landLineCalls, gpsPatrols));
    FSim = std::make_unique<MirnSimProcess>(data);
    ASSERT_TRUE(FSim->Running()) << FSim->Error().toStdString();
    GLbUrlWeb = FSim->BaseUrl();
    GlbTencyName = "acme";
    GlbUserName = "u";
    GlbPassword = "p";
    GlbIDHandle = "CH01";
    GlbLandLineCallId = GlbGpsPatrolId = "0";
    LastUsedDataIniFullFileName = FProgramFolder.DataDir() + "TAVLLastUsedData.ini";
    FForm->RealCycles = true;
}
