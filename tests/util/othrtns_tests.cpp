// Tests of the waits and registered names.
#include "util/othrtns.h"

#include "manual_clock.h"
#include "scripted_ui.h"
#include "temp_folder.h"

#include "platform/bus.h"
#include "platform/messages.h"
#include "platform/ui.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Cursor = platform::IUserInterface::Cursor;

// The registered messages of this test process go to a bus folder of its own, fixed before
// anything asks for the default bus.
class BusFolderEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        FFolder = std::make_unique<TempFolder>();
        qputenv("VYX_BUS_DIR", FFolder->Path().toUtf8());
    }
    void TearDown() override { FFolder.reset(); }

private:
    std::unique_ptr<TempFolder> FFolder;
};

// GoogleTest owns the environments it is given.
[[maybe_unused]] ::testing::Environment* const BusFolder =
    ::testing::AddGlobalTestEnvironment(new BusFolderEnvironment);

// --- delayMilSecs --------------------------------------------------------------------------

// A clock whose wait only moves the ticks on: pending messages then run only if the caller
// lets them.
class SilentClock final : public platform::IClock {
public:
    quint32 TickCount() const override { return FTicks; }
    QDateTime Now() const override { return {}; }
    void WaitForEventOrTimeout(int timeoutMs) override {
        FTicks += static_cast<quint32>(timeoutMs);
        if (FOnWait)
            FOnWait();
    }

    quint32 FTicks = 0;
    std::function<void()> FOnWait;
};

// Each case must wait strictly more than the larger of its request and 5 ms, and overshoot by at
// most 5. For example, 20 ms in steps of 5 has to end between 21 and 26 waited ms.
TEST(UtilDelay, WaitsMoreThanTheRequestedTimeAndAtLeastFiveMilliseconds) {
    const struct {
        int Ms;
        quint64 AtLeast;
    } cases[] = {{0, 6}, {-1, 6}, {4, 6}, {5, 6}, {20, 21}, {1000, 1001}};
    for (const auto& c : cases) {
        // A step of 5 lets one wait jump past the target, so it checks the upper bound of AtLeast
        // + 5. A step of 1 checks the lower bound tick by tick.
        for (const int step : {1, 5}) {
            SCOPED_TRACE(std::to_string(c.Ms) + " ms in steps of " + std::to_string(step));
            ManualClock clock;
            clock.SetWaitStep(step);
            // delayMilSecs reads its ticks from this fresh clock while scoped lives, so each case
            // counts from its own start.
            const platform::ScopedClock scoped(clock);
            delayMilSecs(c.Ms);
            EXPECT_GE(clock.WaitedMs(), c.AtLeast);
            EXPECT_LE(clock.WaitedMs(), c.AtLeast + 5);
        }
    }
}

// Covers a natural 32-bit overflow and a backward jump in the middle of a wait. In each, the delay
// must notice the smaller tick value and measure the 20 ms again from there.
TEST(UtilDelay, ATickCounterWrapRestartsTheMeasurement) {
    const struct {
        const char* Name;
        quint32 Start;
        int JumpAtWait; // 0: no jump, the counter just runs over 0xFFFFFFFF
        quint32 JumpTo;
    } cases[] = {
        {"counter runs over", 0xFFFFFFF0u, 0, 0},
        {"counter runs over at once", 0xFFFFFFFFu, 0, 0},
        {"counter jumps back", 5000, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting at 0xFFFFFFF0 leaves 15 ticks before the overflow, fewer than the 20 requested,
        // so the wrap falls inside the wait. Starting at 0xFFFFFFFF wraps on the first tick.
        ManualClock clock(c.Start);
        const platform::ScopedClock scoped(clock);
        // The first tick value after the decrease; the rest of the wait is measured from it.
        quint32 restartedAt = 0;
        bool restarted = false;
        // The previous tick seen, compared with the current one to detect the first decrease.
        quint32 last = c.Start;
        clock.OnWait([&](ManualClock& m) {
            // In the jump case the ticks fall from just above 5000 to 3 at the second wait.
            if (m.WaitCount() == c.JumpAtWait)
                m.SetTicks(c.JumpTo);
            if (m.TickCount() < last && !restarted) {
                restarted = true;
                restartedAt = m.TickCount();
            }
            last = m.TickCount();
            // Ends an endless wait by throwing out of delayMilSecs, so a mishandled wrap fails
            // EXPECT_NO_THROW instead of hanging the test run.
            if (m.WaitCount() > 1000)
                throw std::runtime_error("the wait does not end");
        });

        EXPECT_NO_THROW(delayMilSecs(20));
        ASSERT_TRUE(restarted);
        // Unsigned difference. More than 20 ticks after the restart shows the full delay was
        // waited after the wrap and not cut short by it.
        EXPECT_GT(clock.TickCount() - restartedAt, 20u) << "measured again from the wrap";
    }
}

// SilentClock never handles events itself, so a delivered message shows that delayMilSecs runs
// pending messages between its waits.
TEST(UtilDelay, PendingMessagesRunDuringTheWait) {
    SilentClock clock;
    const platform::ScopedClock scoped(clock);
    platform::MessageReceiver receiver;
    std::vector<quint32> received;
    QObject::connect(&receiver, &platform::MessageReceiver::MessageReceived,
                     [&](const platform::TMsg& msg) { received.push_back(msg.Msg); });
    // Posts exactly once, when the ticks reach 5, partway through the 20 ms delay.
    clock.FOnWait = [&] {
        if (clock.FTicks == 5)
            platform::PostMessage(&receiver, 1130, 0, 0);
    };

    delayMilSecs(20);
    // One entry: the message was handled before delayMilSecs returned, and only once.
    EXPECT_EQ(received, std::vector<quint32>{1130});
}

// --- Caution and the cursor ----------------------------------------------------------------

TEST(UtilCaution, ReturnsTheAnswerWithTheDefaultCursorShown) {
    // Caution must pass the dialog's yes or no back unchanged.
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        ScriptedUserInterface ui;
        ui.DefaultAnswer = answer;
        const platform::ScopedUserInterface scoped(ui);
        // An hourglass is already showing before the question. This lets the test check that the
        // dialog sees the default cursor and that only the guard's hourglass is left afterwards.
        const platform::CursorGuard busy(Cursor::HourGlass);

        EXPECT_EQ(Caution(QStringLiteral("Temp directory missing. Create it?")), answer);
        EXPECT_EQ(ui.Questions, QStringList{QStringLiteral("Temp directory missing. Create it?")});
        // The dialog ran with the default cursor, so Caution switches cursors around the question.
        EXPECT_EQ(ui.CursorsSeenByDialogs, QList<Cursor>{Cursor::Default});
        // Only the guard's hourglass remains after Caution returns, so Caution's own cursor change
        // was undone.
        EXPECT_EQ(ui.Cursors, QList<Cursor>{Cursor::HourGlass});
    }
}

// No guard is active here, so nothing may be left in Cursors once the dialog's exception has
// passed through Caution.
TEST(UtilCaution, RestoresTheCursorWhenTheDialogFails) {
    ScriptedUserInterface ui;
    ui.ThrowOnQuestion = true;
    const platform::ScopedUserInterface scoped(ui);

    // Caution does not swallow the dialog's exception.
    EXPECT_THROW(Caution(QStringLiteral("?")), std::runtime_error);
    EXPECT_TRUE(ui.Cursors.empty());
}

// --- Datasets ------------------------------------------------------------------------------

// A table component: notes when it is closed, and the cursor shown at that moment.
class FakeDataSet final : public QObject, public IDataSet {
public:
    // Every fake in a test appends to the same closed list, so the order of closes across a whole
    // tree can be compared.
    FakeDataSet(QObject* owner, QString name, bool active, QStringList& closed)
        : QObject(owner), FActive(active), FClosed(closed) {
        setObjectName(std::move(name));
    }

    bool Active() const override { return FActive; }
    void Open() override { FActive = true; }
    // The hook runs before the throw check, so even a failing close can post messages or destroy
    // other tables.
    void Close() override {
        if (FOnClose)
            FOnClose();
        if (FThrowOnClose)
            throw std::runtime_error("cannot close " + objectName().toStdString());
        FActive = false;
        FClosed.append(objectName());
        // The cursor is recorded only when a ScriptedUserInterface is installed; otherwise
        // FCursorAtClose stays Default.
        if (const auto* ui = dynamic_cast<ScriptedUserInterface*>(&platform::UserInterface()))
            FCursorAtClose = ui->CurrentCursor();
    }
    void Refresh() override {}

    bool FActive;
    bool FThrowOnClose = false;
    std::function<void()> FOnClose;
    Cursor FCursorAtClose = Cursor::Default;

private:
    // A reference, so the list must outlive every fake that writes to it.
    QStringList& FClosed;
};

// Fixes msgCloseData to a known id and records every message that reaches the application object.
class UtilDataSet : public ::testing::Test {
protected:
    void SetUp() override {
        FSavedMsg = msgCloseData;
        // A fixed id lets posted messages be matched. TearDown puts back the previous value for
        // the other tests.
        msgCloseData = 0xC321;
    }
    void TearDown() override { msgCloseData = FSavedMsg; }

    // The messages that reached the application object so far.
    std::vector<platform::TMsg> FPosted;
    // Created for each test; messages to any receiver other than the application object are
    // ignored.
    const std::unique_ptr<platform::AppMessageHook> FHook =
        platform::InstallAppMessageHook([this](QObject* receiver, const platform::TMsg& msg) {
            if (receiver == QCoreApplication::instance())
                FPosted.push_back(msg);
        });
    ScriptedUserInterface FUi;
    // Declared after FUi, so it is built after FUi and destroyed before it.
    const platform::ScopedUserInterface FScopedUi{FUi};
    QStringList FClosed;

private:
    // The value msgCloseData had before SetUp.
    quint16 FSavedMsg = 0;
};

// Neither an inactive table nor a null pointer may be closed or announced. processEvents flushes
// the queue, so a stray post would show up in FPosted.
TEST_F(UtilDataSet, AnInactiveDataSetIsLeftAlone) {
    FakeDataSet table(nullptr, QStringLiteral("JexMstL"), false, FClosed);
    CloseDataSet(&table);
    CloseDataSet(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FClosed.isEmpty());
    EXPECT_TRUE(FPosted.empty());
}

TEST_F(UtilDataSet, AnActiveDataSetIsClosedAndTheApplicationTold) {
    FakeDataSet table(nullptr, QStringLiteral("JexMstL"), true, FClosed);
    CloseDataSet(&table);
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(FClosed, QStringList{QStringLiteral("JexMstL")});
    ASSERT_EQ(FPosted.size(), 1u) << "delivered before CloseDataSet returns";
    EXPECT_EQ(FPosted[0].Msg, 0xC321u);
    // The close message carries zero in both parameters.
    EXPECT_EQ(FPosted[0].WParam, 0);
    EXPECT_EQ(FPosted[0].LParam, 0);
}

// The hook posts to a window and then the close throws. CloseDataSet must swallow the exception,
// keep the table active, still deliver the window's message, and post nothing to the application.
TEST_F(UtilDataSet, AFailedCloseIsSwallowedAndMessagesStillRun) {
    FakeDataSet table(nullptr, QStringLiteral("EmpMast"), true, FClosed);
    table.FThrowOnClose = true;
    platform::MessageReceiver window;
    int received = 0;
    QObject::connect(&window, &platform::MessageReceiver::MessageReceived,
                     [&](const platform::TMsg&) { ++received; });
    table.FOnClose = [&] { platform::PostMessage(&window, 1131, 0, 0); };

    EXPECT_NO_THROW(CloseDataSet(&table));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(FPosted.empty());
}

// The walk descends through plain QObjects at any depth but not into children of a dataset. It
// skips the inactive and the failing table. The four successful closes give four posts, each made
// under the hourglass.
TEST_F(UtilDataSet, CloseAllCompDataSetWalksTheOwnershipTree) {
    QObject module;
    new FakeDataSet(&module, QStringLiteral("first"), true, FClosed);
    auto* group = new QObject(&module);
    auto* failing = new FakeDataSet(group, QStringLiteral("failing"), true, FClosed);
    failing->FThrowOnClose = true;
    auto* nested = new FakeDataSet(group, QStringLiteral("nested"), true, FClosed);
    new FakeDataSet(new QObject(group), QStringLiteral("deeper"), true, FClosed);
    new FakeDataSet(&module, QStringLiteral("inactive"), false, FClosed);
    auto* master = new FakeDataSet(&module, QStringLiteral("master"), true, FClosed);
    new FakeDataSet(master, QStringLiteral("owned by a dataset"), true, FClosed);

    CloseAllCompDataSet(&module);

    EXPECT_EQ(FClosed, QStringList({QStringLiteral("first"), QStringLiteral("nested"),
                                    QStringLiteral("deeper"), QStringLiteral("master")}));
    EXPECT_TRUE(failing->Active());
    EXPECT_EQ(FPosted.size(), 4u);
    EXPECT_EQ(nested->FCursorAtClose, Cursor::HourGlass);
    EXPECT_TRUE(FUi.Cursors.empty()) << "the cursor is restored";
}

// The walk must notice that a table it has not reached yet was deleted, and go on to the next one.
TEST_F(UtilDataSet, ADataSetRemovedDuringTheWalkIsSkipped) {
    QObject module;
    auto* first = new FakeDataSet(&module, QStringLiteral("first"), true, FClosed);
    // Another part of the program destroys a table while the walk lets messages run.
    auto doomed = std::make_unique<FakeDataSet>(&module, QStringLiteral("doomed"), true, FClosed);
    new FakeDataSet(&module, QStringLiteral("last"), true, FClosed);
    // Resetting the unique_ptr deletes doomed, and QObject's destructor removes it from module's
    // children.
    first->FOnClose = [&doomed] { doomed.reset(); };

    CloseAllCompDataSet(&module);
    EXPECT_EQ(FClosed, QStringList({QStringLiteral("first"), QStringLiteral("last")}));
}

// Tables under a child of the application object are closed, including one a level deeper, and the
// cursor is put back afterwards.
TEST_F(UtilDataSet, CloseApplicationDataSetClosesTheDataModulesTables) {
    // The unique_ptr deletes the module at the end of the test, so later tests do not find it
    // among the application's children.
    const std::unique_ptr<QObject> dataModule =
        std::make_unique<QObject>(QCoreApplication::instance());
    new FakeDataSet(dataModule.get(), QStringLiteral("JexMstL"), true, FClosed);
    new FakeDataSet(new QObject(dataModule.get()), QStringLiteral("TznMast"), true, FClosed);

    CloseApplicationDataSet();
    EXPECT_EQ(FClosed, QStringList({QStringLiteral("JexMstL"), QStringLiteral("TznMast")}));
    EXPECT_TRUE(FUi.Cursors.empty());
}

// --- Registered messages -------------------------------------------------------------------

TEST(UtilRegStr, NamesDifferingInLetterCaseShareAnId) {
    const quint16 id = RegStr(QStringLiteral("VYX_TAVL_Launch_Pgm_Restore"));
    // Registered ids are expected at or above 0xC000.
    EXPECT_GE(id, 0xC000);
    EXPECT_EQ(RegStr(QStringLiteral("vyx_tavl_launch_pgm_RESTORE")), id);
    EXPECT_NE(RegStr(QStringLiteral("VYX_TAVL_Open_Connection")), id);
}

TEST(UtilRegStr, DataSetMessagesAreNamedAfterTheExecutable) {
    // These are process-wide globals read by other tests, so they are put back at the end.
    const quint16 saved[] = {msgOpenData, msgCloseData, msgRefreshData};
    // Each name is the executable path plus a suffix. Looking them up in other letter cases checks
    // the naming and the case-insensitive match together.
    RegisterDataSetMessages();
    const QString exe = QCoreApplication::applicationFilePath();
    EXPECT_EQ(msgOpenData, RegStr(exe + QStringLiteral("opendata")));
    EXPECT_EQ(msgCloseData, RegStr(exe + QStringLiteral("CLOSEDATA")));
    EXPECT_EQ(msgRefreshData, RegStr(exe + QStringLiteral("RefreshData")));
    EXPECT_GE(msgOpenData, 0xC000);
    EXPECT_NE(msgOpenData, msgCloseData);
    EXPECT_NE(msgCloseData, msgRefreshData);
    msgOpenData = saved[0];
    msgCloseData = saved[1];
    msgRefreshData = saved[2];
}

// A null name yields 0 instead of an id.
TEST(UtilRegStr, AnUnusableNameGivesZero) {
    EXPECT_EQ(RegStr(QString()), 0);
}

} // namespace
