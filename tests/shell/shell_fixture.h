// Fixtures of the shell tests: a scriptable main window.
#pragma once

#include "data/JexDb_.h"
#include "manual_clock.h"
#include "mirn_sim_process.h"
#include "platform/network.h"
#include "program_folder.h"
#include "shell/JexCaMn.h"
#include "temp_folder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A main window whose pass stages can be scripted; its download cycles run their scripts, or
// the real cycles when RealCycles is set.
class TestForm : public TJEXCallHandlerMainForm {
public:
    using TJEXCallHandlerMainForm::TJEXCallHandlerMainForm;

    std::function<void()> OnLandLine;
    std::function<void()> OnMobile;
    std::function<void()> OnRestartCheck;
    // The daily restart check as the program makes it (off: the check does nothing).
    bool RealRestartCheck = false;
    // Called with every text shown and logged.
    std::function<void(const QString&)> OnStatusAndLog;
    // Runs the window's own download cycles instead of the scripts.
    bool RealCycles = false;

    void DisplayStatusAndLog(const QString& text) override {
        TJEXCallHandlerMainForm::DisplayStatusAndLog(text);
        if (OnStatusAndLog)
            OnStatusAndLog(text);
    }

protected:
    void ProcessLandLineCallIn() override {
        if (RealCycles)
            TJEXCallHandlerMainForm::ProcessLandLineCallIn();
        else if (OnLandLine)
            OnLandLine();
    }
    void ProcessMobileCheckIn() override {
        if (RealCycles)
            TJEXCallHandlerMainForm::ProcessMobileCheckIn();
        else if (OnMobile)
            OnMobile();
    }
    void CheckandDoRestartIfNeeded() override {
        if (OnRestartCheck)
            OnRestartCheck();
        else if (RealRestartCheck)
            TJEXCallHandlerMainForm::CheckandDoRestartIfNeeded();
    }
};

class FixedNetworkState final : public platform::INetworkState {
public:
    bool Connected = true;
    bool IsConnected() const override { return Connected; }
};

// One window per test, on an injected clock and network state. The clock's waits drive the
// test: the script runs after every wait (idle waits advance one second each).
class MainFormTest : public ::testing::Test {
protected:
    MainFormTest();
    ~MainFormTest() override;

    // Shows the window and lets the message loop run until the activity loop has ended (or
    // did not start).
    void RunUntilIdle();

    int CountLogLines(const QString& text) const;

    // Lets the real message loop run (sockets need real time) until the condition holds or
    // ten seconds pass.
    static bool PumpUntil(const std::function<bool()>& condition);
    QStringList LogLines() const;

    ManualClock FClock;
    platform::ScopedClock FClockScope{FClock};
    FixedNetworkState FNetwork;
    platform::ScopedNetworkState FNetworkScope{FNetwork};
    TJexDb_Dm FDataModule;
    // The program folder and its Logs/, so that no test writes logs anywhere else.
    ProgramFolder FProgramFolder;
    std::unique_ptr<TestForm> FForm;
    // Called after every wait with the number of waits so far.
    std::function<void(int)> FScript;
    int FWaits = 0;
    bool FRunaway = false;
};

// The window with its real cycles against a simulator that serves the lists.
class SimMainFormTest : public MainFormTest {
protected:
    // Starts the simulator with the lists and points the settings (address, account, stored
    // positions "0", the last-used-data file) and the window's cycles at it.
    void ServeFromSim(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols);

    TempFolder FSimFolder;
    std::unique_ptr<MirnSimProcess> FSim;
};
