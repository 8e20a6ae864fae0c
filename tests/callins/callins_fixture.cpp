// A host for the download cycles without a window, and its installation.
#include "callins_fixture.h"

#include "tables_fixture.h"

#include "callins/callins.h"
#include "config/JexGLB.h"
#include "config/zInter.h"
#include "data/sqlitefile.h"
#include "util/inifiles.h"

#include <QCoreApplication>
#include <QJsonDocument>

// ---- The host -------------------------------------------------------------------------------

void FakeHost::DisplayStatusAndLog(const QString& text) {
    // Sets the shown status, then appends a "log: " line. Status keeps only the latest text, while
    // Lines keeps every one in order.
    DisplayStatus(text);
    LogMsg(text);
}

// Same pairing as DisplayStatusAndLog, but the line goes through LogFailMsg, so Of("fail") finds
// it.
void FakeHost::DisplayStatusAndLogFail(const QString& text) {
    DisplayStatus(text);
    LogFailMsg(text);
}

void FakeHost::DisplayStatistics() {
    // The failed count is derived, not counted: total minus succeeded. For example, 5 calls with 2
    // successes give "stats: 5/2/3".
    TotalCallsFailedCounter = TotalCallsCounter - TotalCallsSuccededCounter;
    Lines << QStringLiteral("stats: %1/%2/%3")
                 .arg(TotalCallsCounter)
                 .arg(TotalCallsSuccededCounter)
                 .arg(TotalCallsFailedCounter);
}

void FakeHost::DoCriticalError(const QString& text) {
    Lines << QStringLiteral("critical: ") + text;
    // Sets every stop flag at once, including the data module's. StopRequested, IsCancelRequested
    // and AbortOperation all then report a stop after a critical error, until Reset.
    FAbort = Aborted = CancelRequested = true;
    FDm.Aborted = true;
}

void FakeHost::ProcessMessages() {
    // Pending Qt events run first, then the test's script. A script that sets CancelRequested
    // therefore takes effect at the very check that pumped.
    QCoreApplication::processEvents();
    if (OnPump)
        OnPump();
}

bool FakeHost::AbortOperation() {
    ProcessMessages();
    // A stop raised in the data module is latched into Aborted. Once true, it stays true until
    // Reset or DoCriticalError's counterpart clears it.
    if (FDm.Aborted)
        Aborted = true;
    return Aborted;
}

void FakeHost::Reset() {
    // FakeHost is itself the TCallInVars the cycles reach through Vars(). Assigning a default one
    // clears the counters and caller fields they share, so stats lines of a new pass start from
    // zero.
    static_cast<TCallInVars&>(*this) = TCallInVars();
    Lines.clear();
    Callers.clear();
    Status.clear();
    FAbort = Aborted = CancelRequested = false;
    FDm.Aborted = false;
    // Dropping the script matters because tests set OnPump to lambdas that capture loop-local
    // lists by reference. Those lists are gone once the loop body ends.
    OnPump = nullptr;
}

// Keeps only lines whose text starts with "kind: " and strips that prefix. For example, "warn:
// abc" with kind "warn" gives "abc". "stats" lines give only the three numbers.
QStringList FakeHost::Of(const QString& kind) const {
    QStringList texts;
    const QString prefix = kind + QStringLiteral(": ");
    for (const QString& line : Lines) {
        if (line.startsWith(prefix))
            texts << line.mid(prefix.size());
    }
    return texts;
}

// ---- Records --------------------------------------------------------------------------------

namespace {

QString IdText(const QJsonValue& id) {
    // String ids are taken as sent. Any other id goes through toInteger, so id 7 gives "7" and the
    // phone number "+15550107".
    return id.isString() ? id.toString() : QString::number(id.toInteger());
}

// An absent or null member reads as the literal "null". For example, a record built with an
// undefined EmpId describes its QIV id as "null".
QString MemberText(const QJsonObject& item, const char* name) {
    const QJsonValue value = item.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("null");
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

} // namespace

QJsonObject LandLineItem(const TestRecord& r) {
    // The employee id the service sends is 500 plus the numeric EmpId, so 101 gives 601. A
    // non-numeric EmpId such as "abc" has toInt 0 and gives 500. The QIV id itself travels as
    // "landLineCallInId".
    return {{QStringLiteral("id"), r.Id},
            {QStringLiteral("callInTime"), r.Time},
            {QStringLiteral("callFromPhoneNo"), QStringLiteral("+1555010") + IdText(r.Id)},
            {QStringLiteral("callToPhoneNo"), QStringLiteral("+15550100199")},
            {QStringLiteral("eventType"), r.EventType},
            {QStringLiteral("employeeId"), 500 + r.EmpId.toInt()},
            {QStringLiteral("firstName"), r.FirstName},
            {QStringLiteral("lastName"), r.LastName},
            {QStringLiteral("landLineCallInId"), r.EmpId}};
}

// Carries the same record fields as LandLineItem plus a fixed location and address. The time goes
// under "trackTime" instead of "callInTime".
QJsonObject MobileItem(const TestRecord& r) {
    return {{QStringLiteral("id"), r.Id},
            {QStringLiteral("trackTime"), r.Time},
            {QStringLiteral("latitude"), 40.7128},
            {QStringLiteral("longitude"), -74.006},
            {QStringLiteral("deviceHardwareId"), QStringLiteral("dev-") + IdText(r.Id)},
            {QStringLiteral("eventType"), r.EventType},
            {QStringLiteral("address"), QStringLiteral("100 Main Street")},
            {QStringLiteral("employeeId"), 500 + r.EmpId.toInt()},
            {QStringLiteral("firstName"), r.FirstName},
            {QStringLiteral("lastName"), r.LastName},
            {QStringLiteral("landLineCallInId"), r.EmpId}};
}

// One item per record, in the records' order. Null or hand-made items are added by the tests
// themselves.
QJsonArray Items(const CycleSource& source, const QList<TestRecord>& records) {
    QJsonArray items;
    for (const TestRecord& r : records)
        items.append(source.Item(r));
    return items;
}

// Fields in declaration order: name, IsLandLine, the cycle, the simulator fault target, the
// position key, the item builder, the description, then the expected log texts.
const CycleSource LandLineSource{
    "land-line",
    true,
    ProcessLandLineCallInMainLine,
    "landLine",
    "LastLandLineCallId",
    LandLineItem,
    [](const QJsonObject& item) {
        // This must match the cycle's own description character for character. Note the comma
        // after the name and the space before each colon that the mobile text lacks.
        return QStringLiteral("Name: %1 %2, QIV Emp Id : %3, MIRN Emp Id : %4, MIRN Call In "
                              "Log Id :%5 ")
            .arg(MemberText(item, "firstName"), MemberText(item, "lastName"),
                 MemberText(item, "landLineCallInId"), MemberText(item, "employeeId"),
                 MemberText(item, "id"));
    },
    "Checking MIRN Web for Land Line Call In Data...",
    "Cannot analyze the data downloaded. Proceeding to next Call In record.",
    "Processing Call In record from MIRN \r\n",
    "Call InRecord skipped. QIV Emp ID [",
    "Downloaded Land Line Call In Record successfully processed.",
};

const CycleSource MobileSource{
    "mobile",
    false,
    ProcessRCheckInDataMainLine,
    "gpsPatrol",
    "LastGpsPatrolId",
    MobileItem,
    [](const QJsonObject& item) {
        // The spacing differs from the land-line text: no comma after the name and no space after
        // "Id :". Tests compare whole lines, so both forms must stay exact.
        return QStringLiteral("Name: %1 %2 QIV Emp Id :%3 MIRN Emp Id :%4 MIRN MobileEvent Log "
                              "Id :%5 ")
            .arg(MemberText(item, "firstName"), MemberText(item, "lastName"),
                 MemberText(item, "landLineCallInId"), MemberText(item, "employeeId"),
                 MemberText(item, "id"));
    },
    "Checking MIRN Web for RCheckIn (Mobile Event) Data...",
    "Cannot analyze the RCheckin data downloaded. Proceeding to next RCheckin record.",
    "Processing RCheckin record from MIRN \r\n",
    "RCheckin Record skipped. QIV Emp ID [",
    "Downloaded RCheckin Record successfully processed.",
};

// ---- The fixture ----------------------------------------------------------------------------

CallInTest::CallInTest() {
    // The tables and product settings are made first, then the process-wide settings globals are
    // pointed at this test's temporary folders.
    CreateHandlerTables(Local(), Product());
    WriteProductSettings(Product());
    FirstCompanyDBPath = Product();
    GlbLocalDataDir = Local();
    LastUsedDataIniFullFileName = Local() + QStringLiteral("TAVLLastUsedData.ini");
    GlbIsAltDatabaseEnabled = false;
    GlbNotIntegratedWithQIVMode = false;
    // Serve hands the same tenancy, user and password to the simulator, so the cycles' logins
    // match what the simulator expects.
    GlbIDHandle = QStringLiteral("CH01");
    GlbTencyName = QStringLiteral("acme");
    GlbUserName = QStringLiteral("mirn.user");
    GlbPassword = QStringLiteral("secret");
    SetSysDateFormat();
    sResStrList.clear();
    tResStrList.clear();
    // Data module messages go into the same Lines list as "module: " lines, so their order
    // relative to host reports is kept.
    FDm.OnGeneralMsg = [this](TGeneralMsgTypes, const QString& text) {
        FHost.Lines << QStringLiteral("module: ") + text;
    };
}

CallInTest::~CallInTest() {
    // Unhooked before the tables close, so no message reaches a lambda whose fixture is being torn
    // down.
    FDm.OnGeneralMsg = nullptr;
    FDm.CloseAllOpenDBTable();
}

void CallInTest::Serve(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols,
                       const QString& landLineStart, const QString& gpsPatrolStart) {
    // The simulator reads its lists and credentials from this file in the temporary folder.
    const QString data = FTemp.Write(
        QStringLiteral("sim.json"), MirnSimProcess::DataJson(GlbTencyName, GlbUserName, GlbPassword,
                                                             landLineCalls, gpsPatrols));
    FSim = std::make_unique<MirnSimProcess>(data);
    // A fatal assertion here returns only from Serve. The test body carries on, and the gtest
    // failure already marks it failed.
    ASSERT_TRUE(FSim->Running()) << FSim->Error().toStdString();
    // The base address must be set before the cycles run; the simulator picks it at start.
    GLbUrlWeb = FSim->BaseUrl();
    SetPosition(LandLineSource, landLineStart);
    SetPosition(MobileSource, gpsPatrolStart);
    // Opens in this order: company ini variables, databases, local tables. && stops at the first
    // failure, and the message shows the host lines gathered so far.
    ASSERT_TRUE(FDm.ReadInCompanyIniVars() && FDm.OpenDatabases() && FDm.OpenLocalDBTables())
        << FHost.Lines.join(u'\n').toStdString();
    // Cleared so that only the cycles' own reports are compared.
    FHost.Lines.clear();
}

void CallInTest::ServeOnly(const CycleSource& source, const QList<TestRecord>& records) {
    const QJsonArray items = Items(source, records);
    // A land-line source fills the first list, a mobile source the second; the other stays empty.
    if (source.IsLandLine)
        Serve(items, {});
    else
        Serve({}, items);
}

QString CallInTest::ProductPosition(const char* key) const {
    // Reads the key from the company's qivsys.ini section, one of the two places a position is
    // stored.
    return GetIniStr(CompanySysIniFileName(), CompanySysIniSection(), QLatin1String(key));
}

QString CallInTest::LastUsedPosition(const char* key) const {
    return GetIniStr(LastUsedDataIniFullFileName, QStringLiteral("MIRNWebHandler"),
                     QLatin1String(key));
}

QString CallInTest::Positions(const CycleSource& source) const {
    // For example, after storing id 5 in both files this gives "5|5"; an unwritten key gives "|"
    // around empty texts.
    return ProductPosition(source.PositionKey) + QLatin1Char('|') +
           LastUsedPosition(source.PositionKey);
}

void CallInTest::SetPosition(const CycleSource& source, const QString& id) {
    (source.IsLandLine ? GlbLandLineCallId : GlbGpsPatrolId) = id;
    SetIniStr(CompanySysIniFileName(), CompanySysIniSection(), QLatin1String(source.PositionKey),
              id);
    SetIniStr(LastUsedDataIniFullFileName, QStringLiteral("MIRNWebHandler"),
              QLatin1String(source.PositionKey), id);
}

QList<QMap<QString, QString>> CallInTest::Rows() const {
    return TableRows(Local(), QStringLiteral("LocalJEXMaster"));
}

QStringList CallInTest::RowValues(const char* column) const {
    QStringList values;
    // One value per row, in row order. A column missing from a row gives an empty text, which is
    // why the paging test's joins show ",,,".
    for (const auto& row : Rows())
        values << row.value(QLatin1String(column));
    return values;
}

QStringList CallInTest::RequestedLastIds(const CycleSource& source) {
    // Requests are matched by the end of their path, so the two list kinds never mix.
    const QString path = source.IsLandLine ? QStringLiteral("GetLandLineCallList")
                                           : QStringLiteral("GetCheckInOrOutList");
    QStringList ids;
    for (const QJsonValue& request : FSim->Requests()) {
        const QJsonObject r = request.toObject();
        if (!r.value(QStringLiteral("path")).toString().endsWith(path))
            continue;
        // A body that is not a JSON object yields an empty object, and its "lastDwlId" then reads
        // as an empty text.
        const QJsonObject body =
            QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
        ids << body.value(QStringLiteral("lastDwlId")).toString();
    }
    return ids;
}

void CallInTest::ExecOnJexMstL(const QString& sql) const {
    // Opens the local table file directly for writing. Tests use this to empty LocalJEXMaster
    // between loop passes.
    tbsql::Connection db(Local() + QStringLiteral("JexMstL.dat"), tbsql::OpenMode::ReadWrite);
    db.Exec(sql);
}
