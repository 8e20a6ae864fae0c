// The two download cycles: page after page of the web service's list, one record at a time,
// the position stored after every finished record.
#include "callins.h"

#include "callinhost.h"

#include "config/JexGLB.h"
#include "data/JexDb_.h"
#include "util/inifiles.h"
#include "util/strrtns.h"
#include "webclient/jsontext.h"
#include "webclient/uPostLandLine.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>
#include <stdexcept>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString PageSize = QStringLiteral("100");
const QString SkipCount = QStringLiteral("0");
const QString LastUsedSection = QStringLiteral("MIRNWebHandler");

using TDownload = bool (*)(const QString&, const QString&, const QString&, const QString&,
                           QString&);

// What one cycle says and does differently from the other.
struct TCycleKind {
    bool IsLandLine;
    TDownload Download;
    QString* Position;
    void (*StorePosition)();
    bool (*Split)(TCallInVars&, const QJsonArray&, int);
    const QString& (*RecordId)(const TCallInVars&);
    const QString& (*RecordEmpId)(const TCallInVars&);
    QString (*Describe)(const TCallInVars&);
    const char* FailDownload;
    const char* Checking;
    const char* NoData;
    const char* CannotAnalyze;
    const char* CannotConvert;
    const char* Processing;
    const char* Skipped;
    const char* Processed;
    const char* NotAdvanced;
};

const TCycleKind LandLineCycle{
    true,
    GetLandLineCall,
    &GlbLandLineCallId,
    WriteLastLandLineCallInidToini,
    [](TCallInVars& v, const QJsonArray& items, int idx) {
        return SpliteLandLine(v.FLanlineRec, items, idx);
    },
    [](const TCallInVars& v) -> const QString& { return v.FLanlineRec.LandLineLogID; },
    [](const TCallInVars& v) -> const QString& { return v.FLanlineRec.LandLineCallInEmpId; },
    [](const TCallInVars& v) { return GetCurrentLandLineCallInInfoStr(v.FLanlineRec); },
    "Fail to download Land Line Call In data: ",
    "Checking MIRN Web for Land Line Call In Data...",
    "No Land Line Call In Data Found",
    "Cannot analyze the data downloaded. Proceeding to next Call In record.",
    "Cannot convert the Call In record downloaded (%1). Proceeding to next Call In record.",
    "Processing Call In record from MIRN ",
    "Call InRecord skipped. QIV Emp ID [",
    "Downloaded Land Line Call In Record successfully processed.",
    "No Land Line Call In record of the page could be read or finished; the page is not "
    "requested again before the next Process.",
};

const TCycleKind MobileCycle{
    false,
    GetGpsPatrol,
    &GlbGpsPatrolId,
    WriteLastGpsPatrol,
    [](TCallInVars& v, const QJsonArray& items, int idx) {
        return SpliteGpsPatrol(v.FGpsPatrol, items, idx);
    },
    [](const TCallInVars& v) -> const QString& { return v.FGpsPatrol.ID; },
    [](const TCallInVars& v) -> const QString& { return v.FGpsPatrol.LandLineCallInEmpId; },
    [](const TCallInVars& v) { return GetCurrentGpsPatrolINfoStr(v.FGpsPatrol); },
    "Fail to download RCheckin data: ",
    "Checking MIRN Web for RCheckIn (Mobile Event) Data...",
    "No RCheckIn Data Found",
    "Cannot analyze the RCheckin data downloaded. Proceeding to next RCheckin record.",
    "Cannot convert the RCheckin record downloaded (%1). Proceeding to next RCheckin record.",
    "Processing RCheckin record from MIRN ",
    "RCheckin Record skipped. QIV Emp ID [",
    "Downloaded RCheckin Record successfully processed.",
    "No RCheckin record of the page could be read or finished; the page is not requested "
    "again before the next Process.",
};

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

// ---- The page -------------------------------------------------------------------------------

[[noreturn]] void BadPage(const QString& why) {
    throw ECallInPageError(why);
}

QJsonObject ParsePage(const QString& pageText) {
    QJsonObject page;
    QString error;
    if (!ParseJsonObject(pageText, page, error))
        BadPage(QStringLiteral("The data downloaded is not JSON: ") + error);
    return page;
}

// "totalCount" as a 32-bit signed whole number; anything else raises.
qint32 TotalCountOf(const QJsonObject& page) {
    const QJsonValue value = page.value(QStringLiteral("totalCount"));
    bool ok = false;
    const qint64 count =
        value.isString() ? value.toString().trimmed().toLongLong(&ok, 10) : value.toInteger();
    ok = ok || (value.isDouble() && double(count) == value.toDouble());
    if (!ok || count < std::numeric_limits<qint32>::min() ||
        count > std::numeric_limits<qint32>::max())
        BadPage(QStringLiteral("\"%1\" is not a valid totalCount").arg(JsonValueText(value)));
    return qint32(count);
}

QJsonArray ItemsOf(const QJsonObject& page) {
    const QJsonValue items = page.value(QStringLiteral("items"));
    if (!items.isArray())
        BadPage(QStringLiteral("The data downloaded has no \"items\" list"));
    return items.toArray();
}

// ---- One record -----------------------------------------------------------------------------

void StorePosition(const TCycleKind& kind, const QString& id) {
    *kind.Position = id;
    kind.StorePosition();
}

// A record whose employee id or time cannot be converted must not hold up the records behind
// it: it is logged and counted as failed, and its position is stored only once a later record
// is finished.
bool WriteRecord(ICallInHost& host, const TCycleKind& kind, const QString& description) {
    try {
        return ProcessUrlData(host, kind.IsLandLine);
    } catch (const ECallInConvertError& e) {
        host.LogFailMsg(Text(kind.CannotConvert).arg(e.Message()) + CrLf + description);
        return false;
    }
}

// Handles the item at idx; the working position moves to every record that can be read.
void HandleItem(ICallInHost& host, const TCycleKind& kind, const QJsonArray& items, int idx,
                QString& position) {
    TCallInVars& v = host.Vars();
    if (!kind.Split(v, items, idx)) {
        host.LogFailMsg(Text(kind.CannotAnalyze));
        return;
    }
    const QString id = kind.RecordId(v);
    const QString empId = kind.RecordEmpId(v);
    if (!IsStorableRecordId(id)) {
        // It can become neither a position nor a row; the position stays where it was.
        ++v.TotalCallsCounter;
        host.LogFailMsg(Text(kind.CannotConvert)
                            .arg(QStringLiteral("\"%1\" is not a valid record id").arg(id)) +
                        CrLf + kind.Describe(v));
        return;
    }
    position = id;
    if (UTrim(empId).isEmpty() || UTrimEq(empId, QStringLiteral("null"))) {
        StorePosition(kind, id); // belongs to nobody in the product: skipped silently
        host.RecordSkipped();
        return;
    }
    const QString description = kind.Describe(v);
    host.DisplayStatusAndLog(Text(kind.Processing) + CrLf + description);
    if (!host.DataModule().FindEmpExist(RecordIntOf(empId).value_or(-1))) {
        host.LogWarnMsg(Text(kind.Skipped) + empId + QStringLiteral("]") +
                        QStringLiteral(" not found in QIV Emp Table") + CrLf + description);
        StorePosition(kind, id);
        host.RecordSkipped();
        return;
    }
    if (WriteRecord(host, kind, description)) {
        StorePosition(kind, id);
        host.DisplayStatusAndLog(Text(kind.Processed));
    }
}

enum class TItemsEnd { AllHandled, LeftOnStop, CycleEnded };

TItemsEnd HandleItems(ICallInHost& host, const TCycleKind& kind, const QJsonArray& items,
                      QString& position, qint32& handled) {
    for (int idx = 0; idx < items.size(); ++idx) {
        host.ProcessMessages();
        if (host.IsCancelRequested() || host.AbortOperation())
            return TItemsEnd::LeftOnStop;
        ++handled;
        if (host.StopRequested())
            return TItemsEnd::CycleEnded;
        host.ListRecordTaken();
        HandleItem(host, kind, items, idx, position);
    }
    return TItemsEnd::AllHandled;
}

// ---- One page -------------------------------------------------------------------------------

enum class TPageEnd { NextPage, CycleEnded };

bool StopBeforeRequest(ICallInHost& host) {
    host.ProcessMessages();
    return host.StopRequested() || host.IsCancelRequested() || host.AbortOperation();
}

// The records after the position, at most one page; false when the cycle is to end.
bool DownloadPage(ICallInHost& host, const TCycleKind& kind, const QString& position,
                  QString& pageText) {
    if (!kind.Download(GLbUrlWeb, PageSize, position, SkipCount, pageText)) {
        host.DisplayStatusAndLogFail(Text(kind.FailDownload) + pageText);
        host.ListFailed(pageText);
        return false;
    }
    host.DisplayStatusAndLog(Text(kind.Checking));
    return !(host.IsCancelRequested() || host.AbortOperation());
}

// A page with records: each is handled, then the statistics are shown and the paging rule
// decides whether another page is requested.
TPageEnd HandleRecords(ICallInHost& host, const TCycleKind& kind, const QJsonArray& items,
                       qint32 totalCount, QString& position) {
    const QString pageStart = position;
    qint32 handled = 0;
    const TItemsEnd end = HandleItems(host, kind, items, position, handled);
    if (end == TItemsEnd::CycleEnded)
        return TPageEnd::CycleEnded;
    host.DisplayStatistics();
    if (end == TItemsEnd::LeftOnStop || totalCount <= 0 || handled >= totalCount)
        return TPageEnd::CycleEnded;
    // The same request would bring the same page again, without end.
    if (position == pageStart) {
        host.DisplayStatusAndLogFail(Text(kind.NotAdvanced));
        host.ListFailed(Text(kind.NotAdvanced));
        return TPageEnd::CycleEnded;
    }
    return TPageEnd::NextPage;
}

TPageEnd HandlePageText(ICallInHost& host, const TCycleKind& kind, const QString& pageText,
                        QString& position) {
    const QJsonObject page = ParsePage(pageText);
    const qint32 totalCount = TotalCountOf(page);
    host.ListPageCounted(totalCount);
    if (host.StopRequested())
        return TPageEnd::CycleEnded;
    const QJsonArray items = totalCount == 0 ? QJsonArray() : ItemsOf(page);
    if (items.isEmpty()) {
        host.DisplayStatusAndLog(Text(kind.NoData));
        return TPageEnd::CycleEnded;
    }
    return HandleRecords(host, kind, items, totalCount, position);
}

TPageEnd HandlePage(ICallInHost& host, const TCycleKind& kind, QString& position) {
    QString pageText;
    if (StopBeforeRequest(host) || !DownloadPage(host, kind, position, pageText))
        return TPageEnd::CycleEnded;
    return HandlePageText(host, kind, pageText, position);
}

// A bad page ends this list's cycle only: the other list is still asked in the same pass.
void RunCycle(ICallInHost& host, const TCycleKind& kind) {
    QString position = *kind.Position;
    try {
        while (HandlePage(host, kind, position) == TPageEnd::NextPage) {
        }
    } catch (const ECallInPageError& e) {
        host.LogFailMsg(QStringLiteral("Exception Error in ProcessCallMainLine : ") + e.Message());
    }
}

// ---- Stored positions -----------------------------------------------------------------------

// The product's file keeps the position per web address and is written only where the
// product is installed; the last-used-data file always. Both are replaced whole, with a
// disk sync only where the file system needs one to keep them whole: the row and its source
// are already on disk, so a position that a power cut takes back only brings the record
// again, and its source keeps it from a second row.
void StoreLastId(const QString& key, const QString& id) {
    UpdateIniStr(CompanySysIniFileName(), CompanySysIniSection(), key, id,
                 platform::TReplaceDurability::WholeOnly);
    SetIniStr(LastUsedDataIniFullFileName, LastUsedSection, key, id,
              platform::TReplaceDurability::WholeOnly);
}

} // namespace

ECallInPageError::ECallInPageError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), FMessage(message) {}

void ProcessLandLineCallInMainLine(ICallInHost& host) {
    RunCycle(host, LandLineCycle);
}

void ProcessRCheckInDataMainLine(ICallInHost& host) {
    RunCycle(host, MobileCycle);
}

bool ProcessDownloadedPage(ICallInHost& host, bool IsLandLine, const QString& pageText,
                           QString& position) {
    return HandlePageText(host, IsLandLine ? LandLineCycle : MobileCycle, pageText, position) ==
           TPageEnd::NextPage;
}

QString GetCurrentLandLineCallInInfoStr(const TLandLine& rec) {
    return QStringLiteral("Name: ") + rec.employeeFirstName + QStringLiteral(" ") +
           rec.employeeLastName + QStringLiteral(", ") + QStringLiteral("QIV Emp Id : ") +
           rec.LandLineCallInEmpId + QStringLiteral(", ") + QStringLiteral("MIRN Emp Id : ") +
           rec.employeeId + QStringLiteral(", ") + QStringLiteral("MIRN Call In Log Id :") +
           rec.LandLineLogID + QStringLiteral(" ");
}

QString GetCurrentGpsPatrolINfoStr(const TGpsPatrol& rec) {
    return QStringLiteral("Name: ") + rec.employeeFirstName + QStringLiteral(" ") +
           rec.employeeLastName + QStringLiteral(" ") + QStringLiteral("QIV Emp Id :") +
           rec.LandLineCallInEmpId + QStringLiteral(" ") + QStringLiteral("MIRN Emp Id :") +
           rec.employeeId + QStringLiteral(" ") + QStringLiteral("MIRN MobileEvent Log Id :") +
           rec.ID + QStringLiteral(" ");
}

void WriteLastLandLineCallInidToini() {
    StoreLastId(QStringLiteral("LastLandLineCallId"), GlbLandLineCallId);
}

void WriteLastGpsPatrol() {
    StoreLastId(QStringLiteral("LastGpsPatrolId"), GlbGpsPatrolId);
}
