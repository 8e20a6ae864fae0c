// Fixtures of the cycle tests: a host, an installation, a simulator.
#pragma once

#include "callins/callinhost.h"
#include "data/JexDb_.h"
#include "mirn_sim_process.h"
#include "platform/clock.h"
#include "temp_folder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Real waits (the web client waits for real sockets), a fixed "now" for the row stamps.
class FixedNowClock final : public platform::IClock {
public:
    quint32 TickCount() const override { return FReal.TickCount(); }
    QDateTime Now() const override { return QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)); }
    void WaitForEventOrTimeout(int timeoutMs) override { FReal.WaitForEventOrTimeout(timeoutMs); }

private:
    platform::SystemClock FReal;
};

// The main window as the cycles see it: every report is kept as "kind: text" in the order it
// came ("log", "warn", "fail", "critical", "stats"); the stop flags behave as the window's.
class FakeHost final : public ICallInHost, public TCallInVars {
public:
    explicit FakeHost(TJexDb_Dm& dm) : FDm(dm) {}

    void DisplayStatus(const QString& text) override { Status = text; }
    void DisplayStatusAndLog(const QString& text) override;
    void DisplayStatusAndLogFail(const QString& text) override;
    void LogMsg(const QString& text) override { Lines << QStringLiteral("log: ") + text; }
    void LogWarnMsg(const QString& text) override { Lines << QStringLiteral("warn: ") + text; }
    void LogFailMsg(const QString& text) override { Lines << QStringLiteral("fail: ") + text; }
    void LogMsgWithDesc(const QString& text) override { LogMsg(text); }
    void LogFailMsgWithDesc(const QString& text) override { LogFailMsg(text); }
    void DisplayStatistics() override;
    void DisplayCurrentCaller() override {
        Callers << EmpLastName + QStringLiteral(", ") + EmpFirstName;
    }
    void DoCriticalError(const QString& text) override;
    void ProcessMessages() override;
    bool AbortOperation() override;
    bool StopRequested() const override { return FAbort; }
    bool IsCancelRequested() const override { return CancelRequested; }
    TJexDb_Dm& DataModule() override { return FDm; }
    TCallInVars& Vars() override { return *this; }

    // The lines of one kind, without the kind.
    QStringList Of(const QString& kind) const;
    // Back to the state of a new pass: no lines, flags, counters or script.
    void Reset();

    QStringList Lines;
    QStringList Callers;
    QString Status;
    bool FAbort = false;
    bool Aborted = false;
    bool CancelRequested = false;
    // Runs at every message pump of the cycles (before each page and each record, at every
    // abort check): the test's script.
    std::function<void()> OnPump;

private:
    TJexDb_Dm& FDm;
};

// A land-line call-in or mobile event as the simulator serves it. An undefined EmpId leaves
// out "landLineCallInId".
struct TestRecord {
    QJsonValue Id;
    QJsonValue EmpId = 101;
    QString Time = QStringLiteral("2026-01-15T13:03:05Z");
    QJsonValue EventType = 10;
    QString FirstName = QStringLiteral("Ann");
    QString LastName = QStringLiteral("Archer");
};

// What the tests need to know of each cycle.
struct CycleSource {
    const char* Name;
    bool IsLandLine;
    void (*Run)(ICallInHost&);
    const char* FaultTarget;
    const char* PositionKey;
    QJsonObject (*Item)(const TestRecord&);
    // The record description of the log lines, for the served item.
    QString (*Describe)(const QJsonObject& item);
    const char* Checking;
    const char* CannotAnalyze;
    const char* Processing;
    const char* Skipped;
    const char* Processed;
};

extern const CycleSource LandLineSource;
extern const CycleSource MobileSource;
inline const CycleSource* const BothSources[] = {&LandLineSource, &MobileSource};

QJsonObject LandLineItem(const TestRecord& r);
QJsonObject MobileItem(const TestRecord& r);
QJsonArray Items(const CycleSource& source, const QList<TestRecord>& records);

// An installation's local and product data folders with the handler's tables (employees 101,
// 102, 103; dispatch zone EST), the settings globals pointing at them and at a simulator, and
// a data module opened on them.
class CallInTest : public ::testing::Test {
protected:
    CallInTest();
    ~CallInTest() override;

    // Starts the simulator with these lists, points the web settings at it, stores the start
    // positions and opens the data module; a failure fails the test.
    void Serve(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols,
               const QString& landLineStart = QStringLiteral("0"),
               const QString& gpsPatrolStart = QStringLiteral("0"));
    // The same cycle list served for the source, the other list empty.
    void ServeOnly(const CycleSource& source, const QList<TestRecord>& records);

    // The stored positions: the product's qivsys.ini and the last-used-data file.
    QString ProductPosition(const char* key) const;
    QString LastUsedPosition(const char* key) const;
    // Both stored positions of the source as "product|last-used".
    QString Positions(const CycleSource& source) const;
    // Sets the source's position in memory and in both files, as a start would find it.
    void SetPosition(const CycleSource& source, const QString& id);

    // The rows of LocalJEXMaster, each column name to its stored text.
    QList<QMap<QString, QString>> Rows() const;
    QStringList RowValues(const char* column) const;
    // The "lastDwlId" of each list request the simulator took for the source.
    QStringList RequestedLastIds(const CycleSource& source);
    // Runs a statement on the local table file (to make it refuse rows).
    void ExecOnJexMstL(const QString& sql) const;

    QString Local() const { return FTemp.FilePath(QStringLiteral("local/")); }
    QString Product() const { return FTemp.FilePath(QStringLiteral("qiv/")); }

    FixedNowClock FClock;
    platform::ScopedClock FClockScope{FClock};
    TempFolder FTemp;
    TJexDb_Dm FDm;
    FakeHost FHost{FDm};
    std::unique_ptr<MirnSimProcess> FSim;
};
