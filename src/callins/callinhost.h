// What the download cycles need from their host (status, log, abort check) and its working fields.
#pragma once

#include "data/UJexCtyp.h"
#include "time/tdatetime.h"
#include "webclient/mirnrecs.h"

#include <QString>
#include <QtGlobal>

class TJexDb_Dm;

// The main window's working fields for the downloaded record in hand and the counters of the
// current pass. The cycles refill them for every record; the window shows them.
struct TCallInVars {
    // The current downloaded records.
    TLandLine FLanlineRec;
    TGpsPatrol FGpsPatrol;
    // The record as it is written into LocalJEXMaster.
    qint32 InputEmpID = 0;
    qint32 InputCompanyId = 0;
    QString EmpFirstName;
    QString EmpLastName;
    TJexCallTypeType InCallType = tjctUnknown;
    TDateTime LocalCallInDate = 0;
    TDateTime LocalCallInTime = 0;
    TDateTime ActualCallInDate = 0;
    TDateTime ActualCallInTime = 0;
    // Records that reached the local write, rows written, and their difference.
    qint32 TotalCallsCounter = 0;
    qint32 TotalCallsSuccededCounter = 0;
    qint32 TotalCallsFailedCounter = 0;
};

// What the download cycles and the row write need from the main window: status, logging,
// the stop flags and the abort check (which also lets queued messages run), the statistics,
// the data module and the working fields. The window implements it; tests give their own.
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
    // Shows EmpLastName, EmpFirstName of the working fields and lets queued messages run.
    virtual void DisplayCurrentCaller() = 0;
    // Logs the error, stops the run at its next check and brings the window to the front.
    virtual void DoCriticalError(const QString& text) = 0;

    // Lets queued messages run.
    virtual void ProcessMessages() = 0;
    // Lets queued messages run and tells whether an abort is pending.
    virtual bool AbortOperation() = 0;
    // A stop has been requested (FAbort; tested between the steps of a cycle).
    virtual bool StopRequested() const = 0;
    // A cancel has been requested (CancelRequested).
    virtual bool IsCancelRequested() const = 0;

    virtual TJexDb_Dm& DataModule() = 0;
    virtual TCallInVars& Vars() = 0;

    // How far the list in hand has come, for the window (nothing by default).
    // A page arrived with the number of records after the position it was asked from.
    virtual void ListPageCounted(qint32 /*totalCount*/) {}
    // The next record of the page is taken up.
    virtual void ListRecordTaken() {}
    // The list could not be downloaded, or its paging cannot go on; the reason.
    virtual void ListFailed(const QString& /*reason*/) {}
    // A record was passed over: no product employee id, or an employee the product lacks.
    virtual void RecordSkipped() {}
};
