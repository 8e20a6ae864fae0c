#pragma once

#include <QString>

// What the download cycles and the row write need from the main window: status, logging,
// the abort check (which also lets queued messages run) and the statistics. The window
// implements it; tests give their own.
class ICallInHost {
public:
    virtual ~ICallInHost() = default;

    virtual void DisplayStatus(const QString& text) = 0;
    virtual void DisplayStatusAndLog(const QString& text) = 0;
    virtual void DisplayStatusAndLogFail(const QString& text) = 0;
    virtual void LogMsg(const QString& text) = 0;
    virtual void LogWarnMsg(const QString& text) = 0;
    virtual void LogFailMsg(const QString& text) = 0;
    virtual void LogMsgWithDesc(const QString& text) = 0;
    virtual void LogFailMsgWithDesc(const QString& text) = 0;
    virtual void DisplayStatistics() = 0;
    virtual void DisplayCurrentCaller() = 0;

    // Lets queued messages run and tells whether an abort is pending.
    virtual bool AbortOperation() = 0;
    // A stop has been requested (tested between the steps of a cycle).
    virtual bool StopRequested() const = 0;
};
