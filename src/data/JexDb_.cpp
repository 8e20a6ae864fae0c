// The data module: product settings, opening the databases and tables, employee checks, row posts.
#include "JexDb_.h"

#include "config/JexGLB.h"
#include "config/zInter.h"
#include "platform/files.h"
#include "time/Ztimrtns.h"
#include "util/filrtns.h"
#include "util/inifiles.h"
#include "util/othrtns.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace {

// A line break inside the module's texts: the CR LF pair that the loggers indent and end
// lines with.
const QString LineBreak = QStringLiteral("\r\n");

// Adds the slash only when it is missing, so "data" and "data/" both become "data/" before a file
// name is appended.
QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Passes the text through the interface-text table. A text without a translation comes back
// unchanged.
QString Tr(const char* text) {
    return _zS(QString::fromLatin1(text));
}

// A text and a path in the form of the start-up critical errors: text: "path" does not exist.
QString DoesNotExist(const char* text, const QString& path) {
    // Untranslated, DoesNotExist("QIV Database Data Directory", "/q") gives: QIV Database Data
    // Directory: "/q" does not exist.
    return Tr(text) + QStringLiteral(": \"") + path + QLatin1Char('"') + Tr(" does not exist.");
}

// A 16-bit setting; a value it cannot hold counts as not set.
qint16 Int16OrZero(int value) {
    // For example, 40000 is above 32767 and gives 0. For the start day, CompanySettingsProblem
    // then reports that 0 as "Schedule Start Day is Zero".
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(value);
}

} // namespace

// ---- Creation and destruction ---------------------------------------------------------------

TJexDb_Dm::TJexDb_Dm(QObject* parent)
    : QObject(parent), JEX(MakeDatabase("JEX")), QIV(MakeDatabase("QIV")),
      JexMstL(MakeTable("JexMstL", "JEX", "LocalJEXMaster",
                        " 7 - ActivityState+ActivityDate+ActivityTime")),
      JexEmpL(MakeTable("JexEmpL", "JEX", "LocalEmployeeMaster", " 0 - EmpID")),
      tbtEmpMastLkp(MakeTable("tbtEmpMastLkp", "QIV", "EmployeeMaster", " 0 - EmpID")),
      JexMast(MakeTable("JexMast", "QIV", "PhoneCallInMaster",
                        " 2 - Status+ProcessedType+ActualCalledInDate+ActualCalledInTime")),
      SchCurr(MakeTable("SchCurr", "QIV", "ScheduleCurrent", " 7 - EmpId+DayOfSch+StartTime")),
      EmpMast(MakeTable("EmpMast", "QIV", "EmployeeMaster", " 0 - EmpID")),
      SchCurr1(MakeTable("SchCurr1", "QIV", "ScheduleCurrent",
                         "10 - CheckInStatus+MonStartDate+MonStartTime")),
      tblJexErrorMsglog(MakeTable("tblJexErrorMsglog", "QIV", "JexErrorMsglog", " 0 - MsgId")),
      tblCellPhnMsgLog(MakeTable("tblCellPhnMsgLog", "QIV", "CellPhoneMsgLog", " 0 - ID")),
      tblJexAuthTelNo(MakeTable("tblJexAuthTelNo", "QIV", "JexAuthTelNo", " 1 - Type+Jexid")),
      tblJexSendToTelNo(MakeTable("tblJexSendToTelNo", "QIV", "JexSendToTelNo", " 1 - Type+JexID")),
      tblClnMast(MakeTable("tblClnMast", "QIV", "ClientMaster", " 0 - ClnID")),
      tblSiteMast(MakeTable("tblSiteMast", "QIV", "SiteMaster", " 0 - SitId")),
      tblPstMast(MakeTable("tblPstMast", "QIV", "PostMaster", " 0 - SitId+PostNo")),
      JexMstLLkp(MakeTable("JexMstLLkp", "JEX", "LocalJEXMaster",
                           " 5 - EmpId+ActualCalledInDate+ActualCalledInTime")),
      JexMastLkp(MakeTable("JexMastLkp", "QIV", "PhoneCallInMaster",
                           " 5 - EmpId+ActualCalledInDate+ActualCalledInTime")),
      tbtEmpEmail(MakeTable("tbtEmpEmail", "QIV", "EmployeeEmail", " 1 - EmpId")),
      tbtTimeZoneMaster(MakeTable("tbtTimeZoneMaster", "QIV", "TimeZoneMaster", " 0 - TznID")),
      tbtCityMaster(MakeTable("tbtCityMaster", "QIV", "CityMaster", " 2 - CtyID")),
      EmpPhone(
          MakeTable("EmpPhone", "QIV", "EmployeeTelePhones", " 0 - EmpID+SortOrder+PhoneType")),
      JexEmpLkp(MakeTable("JexEmpLkp", "JEX", "LocalEmployeeMaster", " 0 - EmpID")),
      tbtEmpLup(MakeTable("tbtEmpLup", "JEX", "LocalEmployeeMaster", " 0 - EmpID")),
      tbtSiteEmail(MakeTable("tbtSiteEmail", "QIV", "SiteEmail", " 1 - SitId")),
      uJexCallType(std::make_unique<TuJexCallType>()),
      uJexProcessResult(std::make_unique<TuJexProcessResult>()),
      EmpoyeeShifts(std::make_unique<TEmpoyeeShifts>()) {
    // Every database and table made in the initializer list has this module as its QObject parent,
    // so they go when the module goes.
    setObjectName(QStringLiteral("JexDb_Dm"));
    // EmpMast is opened for reading only. Lookups of the same EmployeeMaster table go through
    // tbtEmpMastLkp.
    EmpMast->SetReadOnly(true);
    // Each hook stamps the changer and the change date and time before the post. The three tables
    // differ only in the name of their date field.
    JexEmpL->BeforePost = [this](TtbTable& table) { JexEmpLBeforePost(table); };
    tblCellPhnMsgLog->BeforePost = [this](TtbTable& table) { tblCellPhnMsgLogBeforePost(table); };
    tblJexErrorMsglog->BeforePost = [this](TtbTable& table) { tblJexErrorMsglogBeforePost(table); };
}

TJexDb_Dm::~TJexDb_Dm() {
    // The callback is cleared first, so nothing closed below reports through it. The time zone
    // calculator goes before the tables close.
    OnGeneralMsg = nullptr;
    TimeZoneCalc1.reset();
    CloseAllCompDataSet(this);
}

TtbDatabase* TJexDb_Dm::MakeDatabase(const char* name) {
    // The database name and the object name are the same text.
    auto* database = new TtbDatabase(this, QString::fromLatin1(name));
    database->setObjectName(QString::fromLatin1(name));
    return database;
}

TtbTable* TJexDb_Dm::MakeTable(const char* name, const char* database, const char* table,
                               const char* index) {
    // The index name is stored as given, leading space padding included (for example " 0 -
    // EmpID").
    auto* component = new TtbTable(this);
    component->setObjectName(QString::fromLatin1(name));
    component->SetDatabaseName(QString::fromLatin1(database));
    component->SetTableName(QString::fromLatin1(table));
    component->SetIndexName(QString::fromLatin1(index));
    return component;
}

// ---- Set-up ---------------------------------------------------------------------------------

void TJexDb_Dm::InzVars() {
    // The end of the day is its last millisecond, 23:59:59.999.
    EndOfDayTime = EncodeTime(23, 59, 59, 999);
    const QString section = QStringLiteral("Call Processing");
    // Each automatic check-in or check-out margin is read in minutes from [Call Processing] of the
    // main INI file and turned into a date-time span by MinsToDateTime.
    const auto minutes = [&](const char* key) {
        return MinsToDateTime(GetIniInt(MainIniName, section, QString::fromLatin1(key)));
    };
    TEmpoyeeShifts& shifts = *EmpoyeeShifts;
    shifts.CheckInEarlyBeforeStartTime = minutes("AutoCheckinEarlyBeforeStartTime");
    shifts.CheckInLateAfterStartTime = minutes("AutoCheckinLateAfterstartTime");
    shifts.CheckInEarlyBeforeGraceTime = minutes("AutoCheckinEarlyBeforeGraceTime");
    shifts.CheckInLateAfterGraceTime = minutes("AutoCheckinLateAfterGraceTime");
    shifts.CheckOutEarlyBeforeStartTime = minutes("AutoCheckOutEarlyBeforeStartTime");
    shifts.CheckOutLateAfterStartTime = minutes("AutoCheckOutLateAfterstartTime");
    shifts.CheckOutEarlyBeforeGraceTime = minutes("AutoCheckOutEarlyBeforeGraceTime");
    shifts.CheckOutLateAfterGraceTime = minutes("AutoCheckOutLateAfterGraceTime");
    // The read counters restart at zero with every InzVars. InzActivityVars then stamps the
    // activity times.
    ReadTimesCounter = 0;
    ReadFailTimesCounter = 0;
    ReadSuccTimesCounter = 0;
    InzActivityVars();
}

void TJexDb_Dm::InzActivityVars() {
    // Both activity stamps share one reading of the clock.
    LastTimeClosedTables = Now();
    LastTimeSyncEmpFiles = LastTimeClosedTables;
    EmpTableChecked = false;
}

bool TJexDb_Dm::ReadInCompanyIniVars() {
    // The steps run in this order: check the folder and the file, log the last used ids, refuse
    // blank ids, read the keys, check the settings, and finally build the time zone calculator.
    // Any failure reports a critical error and answers false.
    QIVDataDir = FirstCompanyDBPath;
    // The same file that the start-up read the last ids from.
    const QString fileName = CompanySysIniFileName();
    if (!CheckCompanyFolderAndFile(fileName))
        return false;
    LogLastUsedVariables(fileName);
    // An id made of spaces only counts as blank.
    if (GlbLandLineCallId.trimmed().isEmpty() || GlbGpsPatrolId.trimmed().isEmpty()) {
        DoCriticalError(QStringLiteral(
            "Last LandLine Call Id or Last Gps Patrol Id Blank. This will cause all the call in "
            "data to be retrieved from the past and processed. Please review the ini file (see "
            "name in normal log file) and correct."));
        return false;
    }
    // The keys are read only after the ids pass. CompanySettingsProblem then judges the values
    // just read.
    ReadCompanyKeys(fileName);
    const QString problem = CompanySettingsProblem(fileName);
    if (!problem.isEmpty()) {
        DoCriticalError(problem);
        return false;
    }
    return MakeTimeZoneCalc();
}

bool TJexDb_Dm::CheckCompanyFolderAndFile(const QString& fileName) {
    // The data folder is checked before the file, so a missing folder gets its own message rather
    // than a file message.
    if (!DirExists(QIVDataDir)) {
        DoCriticalError(DoesNotExist("QIV Database Data Directory", QIVDataDir));
        return false;
    }
    // The existence check uses the resolved name, while the message shows the name as the company
    // settings give it.
    if (!QFileInfo(platform::ResolveFamilyFile(fileName)).isFile()) {
        DoCriticalError(DoesNotExist("QIV System Variables file", fileName));
        return false;
    }
    return true;
}

void TJexDb_Dm::LogLastUsedVariables(const QString& fileName) const {
    // The empty line sets this block apart in the log.
    LogMsg(QString());
    LogMsg(QStringLiteral("Last used variables retrieved from Ini file: ") + fileName +
           QStringLiteral(" Section: [") + QStringLiteral("MIRN=") + GLbUrlWeb +
           QStringLiteral("]"));
    LogMsg(QStringLiteral("    Last Update Time: ") + GlbLastUpdateTime +
           QStringLiteral("  Last LandLine Call Id: ") + GlbLandLineCallId +
           QStringLiteral(" Last Gps Patrol Id: ") + GlbGpsPatrolId);
}

void TJexDb_Dm::ReadCompanyKeys(const QString& fileName) {
    const auto text = [&](const char* section, const char* key) {
        return GetIniStr(fileName, QString::fromLatin1(section), QString::fromLatin1(key));
    };
    const auto integer = [&](const char* section, const char* key) {
        return GetIniInt(fileName, QString::fromLatin1(section), QString::fromLatin1(key));
    };
    const auto boolean = [&](const char* section, const char* key) {
        return GetIniBoolean(fileName, QString::fromLatin1(section), QString::fromLatin1(key));
    };
    // A StartDayOfWeek outside the 16-bit range becomes 0 and is then refused as a zero start day.
    Pvar_SchStartDow1 = Int16OrZero(integer("SCHEDULE", "StartDayOfWeek"));
    PVar_TimeInclusiveHrsCalc1 = boolean("SCHEDULE", "TimeInclusiveHrsCalc");
    Pvar_JEXEnabled1 = boolean("PhoneCallInSystem", "Enabled");
    Pvar_TimeZonesEnabled1 = boolean("TimeZones", "Enabled");
    Pvar_DispatchTimeZone1 = integer("TimeZones", "DispatchTimeZone");
    Pvar_BranchesEnabled1 = boolean("Branches", "Enabled");
    // A DaylightSavingRegion that does not parse as an integer, including an empty one, becomes 0.
    Pvar_DaylightSavingRegion1 =
        inifile::ParseInt(text("TimeZones", "DaylightSavingRegion")).value_or(0);
    Pvar_SID = text("JEX", "SID");
    Pvar_Token = text("JEX", "Token");
    Pvar_AuthTelNo = text("JEX", "AuthTelNo");
}

// The critical error that stops processing; empty when the settings allow it.
QString TJexDb_Dm::CompanySettingsProblem(const QString& fileName) const {
    // The checks run in order and the first failure wins, so a disabled JEX is reported even when
    // the start day is also zero. The alternate-company message carries no file name.
    const QString where = Tr("in QIV System Variables file") + QStringLiteral(" : ") + fileName;
    if (!Pvar_JEXEnabled1)
        return Tr("JEX Not enabled") + where;
    if (Pvar_SchStartDow1 == 0)
        return Tr("Schedule Start Day is Zero") + where;
    if (Pvar_TimeZonesEnabled1 && Pvar_DispatchTimeZone1 == 0)
        return Tr("Time Zones Enabled and Dispatch Time Zone is Zero") + where;
    if (GlbIsAltDatabaseEnabled)
        return Tr("Alternate Company not supported .. for now");
    return QString();
}

// A dispatch zone that the table lacks is reported and processing goes on (each conversion
// then fails on its own); a time zone table that cannot be read stops it.
bool TJexDb_Dm::MakeTimeZoneCalc() {
    // The old calculator is dropped before the new one is built.
    TimeZoneCalc1.reset();
    TimeZoneCalc1 = std::make_unique<TzTimeZoneCalc>(Pvar_TimeZonesEnabled1, QIVDataDir,
                                                     Pvar_DaylightSavingRegion1);
    try {
        // An unknown dispatch zone is reported, but the method still answers true. Only
        // EDatabaseError makes it answer false.
        if (!TimeZoneCalc1->IsDispatchTznIdOk(Pvar_DispatchTimeZone1))
            DoCriticalError(TimeZoneCalc1->ErrorMsg());
    } catch (const EDatabaseError& e) {
        LogFailMsg(QStringLiteral("Exception Error in ReadInCompanyIniVars : ") + e.Message());
        DoCriticalError(Tr("Unable to open QIV Time Zone file at location") + QStringLiteral(" :") +
                        QIVDataDir);
        return false;
    }
    return true;
}

void TJexDb_Dm::ZeroLastUsedTimes() {
    SchCurrLastUsed = 0;
    schcurr1LastUsed = 0;
    JexMastLastUsed = 0;
    EmpMastLastUsed = 0;
    JexMstLLastUsed = 0;
    JexEmpLLastUsed = 0;
}

bool TJexDb_Dm::OpenDatabases() {
    // Every last-used time goes back to 0, because all tables are about to lose their connection.
    ZeroLastUsedTimes();
    // In non-integrated mode QIV is never given an alias or connected. Only the local JEX database
    // is opened.
    const bool integrated = !GlbNotIntegratedWithQIVMode;
    if (integrated)
        DisplayCurrentActivity(QStringLiteral("Connecting to QIV Database"));
    // Both databases are disconnected and lose keep-connection before the session closes, so the
    // aliases below are set on closed databases.
    for (TtbDatabase* database : {QIV, JEX}) {
        database->SetConnected(false);
        database->SetKeepConnection(false);
    }
    Session().Close();
    if (integrated)
        QIV->SetAliasName(QIVDataDir);
    JEX->SetAliasName(GlbLocalDataDir);
    // The session is reopened only after both aliases are in place.
    Session().Open();
    if (integrated && !ConnectDatabase(*QIV, "Exception Error in OpenDatabases (QIV Connect) : ",
                                       "Unable to open QIV database at location", QIVDataDir))
        return false;
    DisplayCurrentActivity(QStringLiteral("Connecting to JEX Local Database"));
    // JEX is connected only after QIV succeeded, or straight away in non-integrated mode.
    return ConnectDatabase(*JEX, "Exception Error in OpenDatabases (JEX Connect): ",
                           "Unable to open JEX database at location", GlbLocalDataDir);
}

bool TJexDb_Dm::ConnectDatabase(TtbDatabase& database, const char* logPrefix,
                                const char* unableText, const QString& folder) {
    // Only EDatabaseError becomes a logged failure plus a critical error with the folder. Other
    // exceptions pass to the caller.
    try {
        database.SetConnected(true);
        return true;
    } catch (const EDatabaseError& e) {
        LogFailMsg(QString::fromLatin1(logPrefix) + e.Message());
        DoCriticalError(Tr(unableText) + QStringLiteral(" :") + folder);
        return false;
    }
}

bool TJexDb_Dm::OpenLocalDBTables() {
    // Because && stops early, JexEmpL is not opened when JexMstL fails.
    return OpenJexMstL() && OpenJexEmpL();
}

bool TJexDb_Dm::OpenJexMstL() {
    return OpenLocalTable(
        *JexMstL, JexMstLLastUsed, "JexMstL.dat",
        "Exception Error in OpenJexMstL : ", "Unable to open Local Jex Master file at location");
}

bool TJexDb_Dm::OpenJexEmpL() {
    return OpenLocalTable(
        *JexEmpL, JexEmpLLastUsed, "JexEmpL.dat",
        "Exception Error in OpenJEXEmpL : ", "Unable to open Local Jex Employee file at location");
}

// The handler never makes the local tables: a missing file is a critical error.
bool TJexDb_Dm::OpenLocalTable(TtbTable& table, TDateTime& lastUsed, const char* fileName,
                               const char* logPrefix, const char* unableText) {
    // A table that is already open is kept as it is, and its last-used time is left untouched.
    if (table.Active())
        return true;
    table.Close();
    // lastUsed stays 0 on every failure and is set to the current time only after Open succeeds.
    lastUsed = 0;
    const QString path = WithSlash(GlbLocalDataDir) + QString::fromLatin1(fileName);
    // The path goes on its own line after the CR LF pair.
    const QString unable = Tr(unableText) + QStringLiteral(" :") + LineBreak + path;
    if (!QFileInfo(platform::ResolveFamilyFile(path)).isFile()) {
        DoCriticalError(unable);
        return false;
    }
    try {
        table.Open();
    } catch (const EDatabaseError& e) {
        LogFailMsg(QString::fromLatin1(logPrefix) + e.Message());
        DoCriticalError(unable);
        return false;
    }
    lastUsed = Now();
    return true;
}

void TJexDb_Dm::CloseAllOpenDBTable() {
    CloseApplicationDataSet();
    // A module that is not the application's (tests) closes its own tables as well.
    if (parent() != QCoreApplication::instance())
        CloseAllCompDataSet(this);
    // After the data sets close, the last-used times are zeroed and the session is closed, so
    // OpenDatabases must run before any table is used again.
    ZeroLastUsedTimes();
    Session().Close();
}

// ---- Services -------------------------------------------------------------------------------

bool TJexDb_Dm::FindEmpExist(int EmpID) {
    // The lookup table is opened on first use and refreshed afterwards, so rows added since then
    // can be found. The index is set again before each FindKey.
    if (!tbtEmpMastLkp->Active())
        tbtEmpMastLkp->Open();
    else
        tbtEmpMastLkp->Refresh();
    tbtEmpMastLkp->SetIndexName(QStringLiteral(" 0 - EmpID"));
    return tbtEmpMastLkp->FindKey(EmpID);
}

bool TJexDb_Dm::UTCTimeToLocalTime(TDateTime& resultDate, TDateTime& ResultTime, TDateTime cIndate,
                                   TDateTime cInTime) {
    // Converts only when a calculator exists and the dispatch zone is valid. Otherwise it records
    // tjcrUnableLocateTznId as the current result, logs the reason and answers false, for example
    // when it is called before ReadInCompanyIniVars.
    if (TimeZoneCalc1 && TimeZoneCalc1->IsDispatchTznIdOk(Pvar_DispatchTimeZone1)) {
        TimeZoneCalc1->ConvertUTCtoDispatchTZDateAndTime(resultDate, ResultTime, cIndate, cInTime);
        return true;
    }
    CurrAutoProcessResult = tjcrUnableLocateTznId;
    LogFailMsgWithDesc(TimeZoneCalc1
                           ? TimeZoneCalc1->ErrorMsg()
                           : QStringLiteral("No time zone calculator: the QIV System Variables "
                                            "file has not been read"));
    return false;
}

bool TJexDb_Dm::GetStatusAndProcessType(int /*InCallType*/, bool& /*StatusClosed*/,
                                        bool& /*ProcessTypeManual*/) {
    return false;
}

QString TJexDb_Dm::GetProcessResultDesc(qint16 AAutoProcessResult) const {
    return uJexProcessResult->GetText(AAutoProcessResult);
}

QString TJexDb_Dm::GetCurrJexRecDesc() const {
    // Non-integrated mode has no current record to describe.
    if (GlbNotIntegratedWithQIVMode)
        return QStringLiteral("Non QIV Integrated Mode");
    int h = 0, mi = 0, s = 0, ms = 0;
    // Only the hour and minute are shown, zero-padded, so 9:05 appears as "09:05".
    DecodeTime(CurrLocalCallInTime, h, mi, s, ms);
    const QString D = QStringLiteral(" JEX Id: ") + QString::number(CurrJexId) +
                      QStringLiteral(", Employee: (ID: ") + QString::number(CurrEmpId) +
                      QStringLiteral(") ") + CurrEmpFirstName.trimmed() + QLatin1Char(' ') +
                      CurrEmpLastName.trimmed() + QStringLiteral(", Local Call In Date/Time: ") +
                      DateToStr(CurrLocalCallInDate) + QString::asprintf(" %02d:%02d", h, mi) +
                      QStringLiteral(" Call Type: (") + QString::number(CurrCallType) +
                      QStringLiteral(") ") + uJexCallType->GetText(CurrCallType) +
                      QStringLiteral(" ProcessResult: (") + QString::number(CurrAutoProcessResult) +
                      QStringLiteral(") ");
    // The result is "Process Result: <description>", then a CR LF, then the record's details.
    return QStringLiteral("Process Result: ") + GetProcessResultDesc(CurrAutoProcessResult) +
           LineBreak + D;
}

// ---- Messages -------------------------------------------------------------------------------

void TJexDb_Dm::DoGeneralMsgEvent(TGeneralMsgTypes kind, const QString& text) const {
    // All five message kinds go through the one callback. When it is not set, the message is
    // dropped.
    if (OnGeneralMsg)
        OnGeneralMsg(kind, text);
}

void TJexDb_Dm::DisplayCurrentActivity(const QString& text) const {
    DoGeneralMsgEvent(tgmsgDisplayCurrentActivity, text);
}

void TJexDb_Dm::DoCriticalError(const QString& text) const {
    DoGeneralMsgEvent(tgmsgDoCriticalError, text);
}

void TJexDb_Dm::LogMsg(const QString& text) const {
    DoGeneralMsgEvent(tgmsgLogMsg, text);
}

void TJexDb_Dm::LogFailMsgWithDesc(const QString& text) const {
    DoGeneralMsgEvent(tgmsgLogFailMsgWithDesc, text);
}

void TJexDb_Dm::LogFailMsg(const QString& text) const {
    DoGeneralMsgEvent(tgmsgLogFailMsg, text);
}

// ---- Row stamps -----------------------------------------------------------------------------

// Who changed the row and when, from one reading of the clock.
void TJexDb_Dm::StampChanged(TtbTable& table, const char* dateField) const {
    // Taking both DateOf and TimeOf from the same value keeps a post just before midnight from
    // pairing one day's date with the next day's time.
    const TDateTime now = Now();
    table.FieldByName(QStringLiteral("ChangedBy")).SetAsString(GlbIDHandle);
    table.FieldByName(QString::fromLatin1(dateField)).SetAsDateTime(DateOf(now));
    table.FieldByName(QStringLiteral("ChangedTime")).SetAsDateTime(TimeOf(now));
}

void TJexDb_Dm::JexEmpLBeforePost(TtbTable& DataSet) {
    // In JexEmpL the change date field is "ChangedDt".
    StampChanged(DataSet, "ChangedDt");
}

void TJexDb_Dm::tblCellPhnMsgLogBeforePost(TtbTable& DataSet) {
    // In CellPhoneMsgLog the change date field is "ChangedDate".
    StampChanged(DataSet, "ChangedDate");
}

void TJexDb_Dm::tblJexErrorMsglogBeforePost(TtbTable& DataSet) {
    // The field name "ChangedDaTe" is passed exactly as written here.
    StampChanged(DataSet, "ChangedDaTe");
}
