// The data module TJexDb_Dm and its message callback to the main window.
#pragma once

#include "UJexCtyp.h"
#include "UJexPRst.h"
#include "ZTznCalc.h"
#include "tbtables.h"

#include "time/tdatetime.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The kinds of the data module's one message callback to the main window.
enum TGeneralMsgTypes {
    tgmsgUnknown = 0,
    tgmsgDisplayCurrentActivity = 1,
    tgmsgDisplayActivityTime = 2,
    tgmsgDisplayStatus = 3,
    tgmsgDisplayStatusAndLog = 4,
    tgmsgDoCriticalError = 5,
    tgmsgLogMsg = 6,
    tgmsgLogMsgWithDesc = 7,
    tgmsgLogFailMsgWithDesc = 8,
    tgmsgLogFailMsg = 9,
};

using TGeneralMsgEvent = std::function<void(TGeneralMsgTypes GMSgType, const QString& S)>;

// The shift tolerances of the product settings, as date-times; kept for the schedule
// matching of the family's other handlers.
struct TEmpoyeeShifts {
    TDateTime CheckInEarlyBeforeStartTime = 0;
    TDateTime CheckInLateAfterStartTime = 0;
    TDateTime CheckInEarlyBeforeGraceTime = 0;
    TDateTime CheckInLateAfterGraceTime = 0;
    TDateTime CheckOutEarlyBeforeStartTime = 0;
    TDateTime CheckOutLateAfterStartTime = 0;
    TDateTime CheckOutEarlyBeforeGraceTime = 0;
    TDateTime CheckOutLateAfterGraceTime = 0;
};

// The data module: owns the two databases and the table components, the code tables and the
// time zone calculator, reads the product settings and offers the small database services
// of the download cycles. Everything it has to say goes through OnGeneralMsg. It is parented
// to the application object, so closing all of the application's datasets reaches its
// tables. The set-up operations are virtual so that tests of the main window can hand it a
// prepared module.
class TJexDb_Dm : public QObject {
    Q_OBJECT
public:
    explicit TJexDb_Dm(QObject* parent = nullptr);
    ~TJexDb_Dm() override;

    // ---- Components ----
    TtbDatabase* JEX;
    TtbDatabase* QIV;
    TtbTable* JexMstL;
    TtbTable* JexEmpL;
    TtbTable* tbtEmpMastLkp;
    // Components of the activity, notification and employee-synchronisation operations; this
    // handler never opens them.
    TtbTable* JexMast;
    TtbTable* SchCurr;
    TtbTable* EmpMast;
    TtbTable* SchCurr1;
    TtbTable* tblJexErrorMsglog;
    TtbTable* tblCellPhnMsgLog;
    TtbTable* tblJexAuthTelNo;
    TtbTable* tblJexSendToTelNo;
    TtbTable* tblClnMast;
    TtbTable* tblSiteMast;
    TtbTable* tblPstMast;
    TtbTable* JexMstLLkp;
    TtbTable* JexMastLkp;
    TtbTable* tbtEmpEmail;
    TtbTable* tbtTimeZoneMaster;
    TtbTable* tbtCityMaster;
    TtbTable* EmpPhone;
    TtbTable* JexEmpLkp;
    TtbTable* tbtEmpLup;
    TtbTable* tbtSiteEmail;

    // ---- Fields ----
    // The main window's handler; a message raised while it is empty is dropped.
    TGeneralMsgEvent OnGeneralMsg;
    TDateTime SchCurrLastUsed = 0;
    TDateTime schcurr1LastUsed = 0;
    TDateTime JexMastLastUsed = 0;
    TDateTime EmpMastLastUsed = 0;
    TDateTime JexMstLLastUsed = 0;
    TDateTime JexEmpLLastUsed = 0;
    TDateTime LastTimeClosedTables = 0;
    TDateTime LastTimeSyncEmpFiles = 0;
    // The current record, described by GetCurrJexRecDesc.
    int CurrEmpId = 0;
    QString CurrEmpFirstName;
    QString CurrEmpLastName;
    TDateTime CurrLocalCallInDate = 0;
    TDateTime CurrLocalCallInTime = 0;
    qint16 CurrCallType = 0;
    int CurrJexId = 0;
    qint16 CurrAutoProcessResult = 0;
    // The product data folder.
    QString QIVDataDir;
    // Product settings from "qivsys.ini".
    qint16 Pvar_SchStartDow1 = 0;
    bool Pvar_JEXEnabled1 = false;
    bool Pvar_TimeZonesEnabled1 = false;
    int Pvar_DispatchTimeZone1 = 0;
    int Pvar_DaylightSavingRegion1 = 0;
    bool Pvar_BranchesEnabled1 = false;
    bool PVar_TimeInclusiveHrsCalc1 = false;
    QString Pvar_SID;
    QString Pvar_Token;
    QString Pvar_AuthTelNo;
    // Made by ReadInCompanyIniVars.
    std::unique_ptr<TzTimeZoneCalc> TimeZoneCalc1;
    std::unique_ptr<TuJexCallType> uJexCallType;
    std::unique_ptr<TuJexProcessResult> uJexProcessResult;
    std::unique_ptr<TEmpoyeeShifts> EmpoyeeShifts;
    // Texts of the notification operations.
    QStringList SendMsgList;
    // 23:59:59.999.
    TDateTime EndOfDayTime = 0;
    int ReadTimesCounter = 0;
    int ReadFailTimesCounter = 0;
    int ReadSuccTimesCounter = 0;
    // The local employee table has been checked once (by the synchronisation operations).
    bool EmpTableChecked = false;
    // An abort is pending (mirrors the main window's flag).
    bool Aborted = false;

    // ---- Set-up ----
    virtual void InzVars();
    void InzActivityVars();
    // Reads and checks the product settings and makes the time zone calculator; false, with a
    // critical error, when processing must not start.
    virtual bool ReadInCompanyIniVars();
    virtual bool OpenDatabases();
    virtual bool OpenLocalDBTables();
    bool OpenJexMstL();
    bool OpenJexEmpL();
    virtual void CloseAllOpenDBTable();

    // ---- Services ----
    // True when the product employee table holds the employee. Errors of the table reach
    // the caller.
    virtual bool FindEmpExist(int EmpID);
    // The UTC date and time in dispatch time; false (process result 14, a failure logged with
    // the record description) when the dispatch zone is not usable, the results unchanged.
    virtual bool UTCTimeToLocalTime(TDateTime& resultDate, TDateTime& ResultTime, TDateTime cIndate,
                                    TDateTime cInTime);
    // Decides nothing and sets neither output.
    bool GetStatusAndProcessType(int InCallType, bool& StatusClosed, bool& ProcessTypeManual);
    QString GetProcessResultDesc(qint16 AAutoProcessResult) const;
    // Description of the current call-in record, appended to "with description" log lines.
    virtual QString GetCurrJexRecDesc() const;

    // ---- Messages ----
    void DoGeneralMsgEvent(TGeneralMsgTypes kind, const QString& text) const;
    void DisplayCurrentActivity(const QString& text) const;
    void DoCriticalError(const QString& text) const;
    void LogMsg(const QString& text) const;
    void LogFailMsgWithDesc(const QString& text) const;
    void LogFailMsg(const QString& text) const;

    // ---- Row stamps ----
    void JexEmpLBeforePost(TtbTable& DataSet);
    void tblCellPhnMsgLogBeforePost(TtbTable& DataSet);
    void tblJexErrorMsglogBeforePost(TtbTable& DataSet);

private:
    TtbDatabase* MakeDatabase(const char* name);
    TtbTable* MakeTable(const char* name, const char* database, const char* table,
                        const char* index);
    void ZeroLastUsedTimes();
    bool CheckCompanyFolderAndFile(const QString& fileName);
    void LogLastUsedVariables(const QString& fileName) const;
    void ReadCompanyKeys(const QString& fileName);
    QString CompanySettingsProblem(const QString& fileName) const;
    bool MakeTimeZoneCalc();
    bool ConnectDatabase(TtbDatabase& database, const char* logPrefix, const char* unableText,
                         const QString& folder);
    bool OpenLocalTable(TtbTable& table, TDateTime& lastUsed, const char* fileName,
                        const char* logPrefix, const char* unableText);
    void StampChanged(TtbTable& table, const char* dateField) const;
};
