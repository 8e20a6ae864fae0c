// The local call-in row write: one downloaded record becomes one LocalJEXMaster row.
#include "callinhost.h"
#include "callins.h"

#include "config/JexGLB.h"
#include "data/JexDb_.h"
#include "data/UJexPRst.h"
#include "time/Ztimrtns.h"

#include <algorithm>
#include <exception>
#include <optional>

ECallInConvertError::ECallInConvertError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), FMessage(message) {}

namespace {

// The texts of the current record that the row is made from.
struct TRecordTexts {
    QString EmpId;
    QString FirstName;
    QString LastName;
    QString Time;
    QString EventType;
};

TRecordTexts TextsOf(const TCallInVars& v, bool IsLandLine) {
    if (IsLandLine) {
        const TLandLine& r = v.FLanlineRec;
        return {r.LandLineCallInEmpId, r.employeeFirstName, r.employeeLastName, r.callInTime,
                r.eventType};
    }
    const TGpsPatrol& r = v.FGpsPatrol;
    return {r.LandLineCallInEmpId, r.employeeFirstName, r.employeeLastName, r.TrackTime,
            r.eventType};
}

int EmpIdOf(const QString& text) {
    const std::optional<int> id = RecordIntOf(text);
    if (!id)
        throw ECallInConvertError(QStringLiteral("\"%1\" is not a valid employee id").arg(text));
    return *id;
}

// The event codes 10, 20, ... 130 are the call types 1 to 13; anything else is unknown.
TJexCallTypeType CallTypeOfEvent(const QString& eventType) {
    const int code = RecordIntOf(eventType).value_or(0);
    if (code < 10 || code > 130 || code % 10 != 0)
        return tjctUnknown;
    return static_cast<TJexCallTypeType>(code / 10);
}

// The table holds the days 0001-01-01 to 9999-12-31; a call that the dispatch zone moves
// beyond them is a record that cannot be converted, not a table that cannot be written.
void RequireTableDate(TDateTime date) {
    if (date < EncodeDate(1, 1, 1) || date > EncodeDate(9999, 12, 31))
        throw ECallInConvertError(
            QStringLiteral("its date in the dispatch time zone is outside 0001-01-01 to "
                           "9999-12-31"));
}

// ---- The row --------------------------------------------------------------------------------

struct TRowStamp {
    TDateTime Date;
    TDateTime Time;
};

class TRowWriter {
public:
    explicit TRowWriter(TtbTable& table) : FTable(table) {}
    void Text(const char* field, const QString& value) { Field(field).SetAsString(value); }
    void Int(const char* field, int value) { Field(field).SetAsInteger(value); }
    void DateTime(const char* field, TDateTime value) { Field(field).SetAsDateTime(value); }

private:
    TtbField& Field(const char* name) { return FTable.FieldByName(name); }
    TtbTable& FTable;
};

// The record's own values, in the order the row is filled.
void FillRecordFields(TRowWriter& w, const TCallInVars& v, bool IsLandLine, const QString& status,
                      const QString& processType, const TRowStamp& now) {
    w.Text("Status", status);
    w.Text("ProcessedType", processType);
    w.Int("EmpId", v.InputEmpID);
    w.Text("EmpFirstName", v.EmpFirstName);
    w.Text("EmpLastName", v.EmpLastName);
    w.DateTime("ActualCalledInDate", v.ActualCallInDate);
    w.DateTime("ActualCalledInTime", v.ActualCallInTime);
    w.DateTime("LocalCalledInDate", v.LocalCallInDate);
    w.DateTime("LocalCalledInTime", v.LocalCallInTime);
    w.Int("CallType", v.InCallType);
    w.Text("JEXCallHandlerID", GlbIDHandle);
    w.Text("ChangedBy", GlbIDHandle);
    w.DateTime("ChangedDt", now.Date);
    w.DateTime("ChangedTime", now.Time);
    if (IsLandLine) {
        w.Text("CallerID", v.FLanlineRec.callFromPhoneNo);
        w.Text("MirnLandLineCallInId", v.FLanlineRec.LandLineLogID);
        w.Text("Comments", QString());
        w.Text("longitude", QString());
        w.Text("latitude", QString());
    } else {
        w.Text("CallerID", v.FGpsPatrol.deviceHardwareId);
        w.Text("MirnGpsPatrolLogId", v.FGpsPatrol.ID);
        w.Text("Comments", v.FGpsPatrol.Address);
        w.Text("longitude", v.FGpsPatrol.longitude);
        w.Text("latitude", v.FGpsPatrol.latitude);
    }
}

// The starting values that mark the row as not yet taken up by the activity processing.
void FillStartingValues(TRowWriter& w, const TCallInVars& v, const QString& processType,
                        const TRowStamp& now) {
    w.Int("ClnId", 0);
    w.Int("SitID", 0);
    w.Text("SiteCode", QString());
    w.Int("PostNo", 0);
    w.Int("SchId", 0);
    w.DateTime("SchDate", 0);
    w.Text("ActivityState", QStringLiteral("C"));
    w.DateTime("ActivityDate", now.Date);
    w.DateTime("ActivityTime", now.Time);
    w.Text("JEXActyHandlerID", QString());
    w.Text("OriginalProcessType", processType);
    w.Int("CompanyId", v.InputCompanyId);
    w.Int("TznId", 0);
    w.Int("BrnId", 0);
    w.Int("AutoProcessResult", tjcrUnProcessed);
    w.Int("TznMatchLevel", tjtmNotMatched);
    w.Int("CallInCodeId", 1);
    w.Text("MessageAttached", QStringLiteral("N"));
    w.Text("MessageRead", QStringLiteral("N"));
    w.Text("MessageReadBy", QString());
    w.DateTime("MessageReadDt", 0);
    w.DateTime("MessageReadTime", 0);
    w.Text("AttachedMessageId", QString());
}

// The record's identity: its list and its id exactly as the service sent it.
TtbRowSource SourceOf(const TCallInVars& v, bool IsLandLine) {
    return IsLandLine ? TtbRowSource{QStringLiteral("LandLine"), v.FLanlineRec.LandLineLogID}
                      : TtbRowSource{QStringLiteral("Mobile"), v.FGpsPatrol.ID};
}

// The row stored from this record by an earlier run that ended before it could store its
// position; 0 when there is none. Rows of an earlier release hold the id cut to its column,
// so they count only when the employee, call date, time and type agree as well.
qint64 StoredRowOf(TtbTable& table, const TCallInVars& v, bool IsLandLine) {
    const TtbRowSource source = SourceOf(v, IsLandLine);
    const int width = table
                          .FieldByName(IsLandLine ? QStringLiteral("MirnLandLineCallInId")
                                                  : QStringLiteral("MirnGpsPatrolLogId"))
                          .Size();
    const QList<TtbStoredSource> stored =
        table.FindRowSources(source.List, {source.Id, source.Id.left(width)});
    for (const TtbStoredSource& each : stored) {
        if (!each.FromOldRow && each.Id == source.Id)
            return each.RowId;
    }
    for (const TtbStoredSource& each : stored) {
        if (each.FromOldRow &&
            table.Locate(QStringLiteral("JexId;EmpId;ActualCalledInDate;ActualCalledInTime;"
                                        "CallType"),
                         {each.RowId, v.InputEmpID, v.ActualCallInDate, v.ActualCallInTime,
                          int(v.InCallType)}))
            return each.RowId;
    }
    return 0;
}

bool InsertAndPost(ICallInHost& host, TtbTable& table, bool IsLandLine, const QString& status,
                   const QString& processType) {
    const TCallInVars& v = host.Vars();
    if (const qint64 stored = StoredRowOf(table, v, IsLandLine)) {
        host.LogMsg(QStringLiteral("Record already stored in JexMstL (JexId %1); it is not "
                                   "written again.")
                        .arg(stored));
        return true;
    }
    const TDateTime now = Now();
    const TRowStamp stamp{DateOf(now), TimeOf(now)};
    table.Insert();
    TRowWriter writer(table);
    FillRecordFields(writer, v, IsLandLine, status, processType, stamp);
    FillStartingValues(writer, v, processType, stamp);
    if (host.AbortOperation()) {
        table.Cancel();
        return false;
    }
    table.PostFromSource(SourceOf(v, IsLandLine));
    // A posted row counts as written even when an abort arrived meanwhile: the cycle then
    // stores the record's position, so a later pass does not meet the record again.
    return true;
}

} // namespace

// ---- The record texts ----------------------------------------------------------------------

std::optional<int> RecordIntOf(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype first = trimmed.startsWith(u'+') || trimmed.startsWith(u'-') ? 1 : 0;
    if (trimmed.size() <= first)
        return std::nullopt;
    for (qsizetype i = first; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool IsStorableRecordId(const QString& id) {
    return std::none_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
    });
}

// ---- The record -----------------------------------------------------------------------------

TDateTime EnCodeDateAndT(const QString& text) {
    const auto invalid = [&] {
        return ECallInConvertError(QStringLiteral("\"%1\" is not a valid date and time").arg(text));
    };
    // The pieces sit at fixed places; the separators between them are not looked at.
    const auto piece = [&](int position, int length) {
        if (text.size() < position - 1 + length)
            throw invalid();
        const std::optional<int> value = RecordIntOf(text.mid(position - 1, length));
        if (!value)
            throw invalid();
        return *value;
    };
    const TDateTime date = EncodeDate(piece(1, 4), piece(6, 2), piece(9, 2));
    const TDateTime time = EncodeTime(piece(12, 2), piece(15, 2), piece(18, 2), 0);
    if (date == NoDateValue || time == NoDateValue)
        throw invalid();
    return ComposeDateTime(date, time);
}

bool ProcessUrlData(ICallInHost& host, bool IsLandLine) {
    TCallInVars& v = host.Vars();
    ++v.TotalCallsCounter; // every record that gets here counts as read
    v.InputCompanyId = 1;
    const TRecordTexts texts = TextsOf(v, IsLandLine);
    v.InputEmpID = EmpIdOf(texts.EmpId);
    v.EmpLastName = texts.LastName;
    v.EmpFirstName = texts.FirstName;
    const TDateTime utc = DropDateTimeSecs(EnCodeDateAndT(texts.Time));
    v.InCallType = tjctUnknown;
    v.LocalCallInTime = TimeOf(utc);
    v.LocalCallInDate = DateOf(utc);
    // When the dispatch zone cannot be used the data module logs why, and the row keeps the
    // UTC date and time.
    host.DataModule().UTCTimeToLocalTime(v.LocalCallInDate, v.LocalCallInTime, DateOf(utc),
                                         TimeOf(utc));
    RequireTableDate(v.LocalCallInDate);
    v.ActualCallInDate = v.LocalCallInDate;
    v.ActualCallInTime = v.LocalCallInTime;
    host.DisplayCurrentCaller();
    v.InCallType = CallTypeOfEvent(texts.EventType);
    return LocalDataBaseProcessing(host, IsLandLine);
}

bool LocalDataBaseProcessing(ICallInHost& host, bool IsLandLine) {
    if (host.AbortOperation())
        return false;
    LocalToActualDateTime(host);
    if (host.AbortOperation())
        return false;
    bool statusClosed = false;
    bool processTypeManual = false;
    // Its answers are not used: this handler always writes closed, automatic rows.
    host.DataModule().GetStatusAndProcessType(host.Vars().InCallType, statusClosed,
                                              processTypeManual);
    if (!WriteToJexMstL(host, IsLandLine, true, false))
        return false;
    ++host.Vars().TotalCallsSuccededCounter;
    return true;
}

bool LocalToActualDateTime(ICallInHost& host) {
    TCallInVars& v = host.Vars();
    v.ActualCallInDate = v.LocalCallInDate;
    v.ActualCallInTime = v.LocalCallInTime;
    return true;
}

bool WriteToJexMstL(ICallInHost& host, bool IsLandLine, bool StatusClosed, bool ProcessTypeManual) {
    if (host.Vars().InputCompanyId != 1)
        return false;
    if (host.AbortOperation())
        return false;
    const QString status = StatusClosed ? QStringLiteral("C") : QStringLiteral("O");
    const QString processType = ProcessTypeManual ? QStringLiteral("M") : QStringLiteral("A");
    if (host.AbortOperation())
        return false;
    TtbTable& table = *host.DataModule().JexMstL;
    try {
        return InsertAndPost(host, table, IsLandLine, status, processType);
    } catch (const std::exception& e) {
        table.Cancel(); // a half-made row must never be posted by a later insert
        host.LogFailMsg(QStringLiteral("Exception Error in WriteToJexMstL : ") +
                        QString::fromUtf8(e.what()));
        host.DoCriticalError(QStringLiteral("Posting to JexMstL Database"));
        return false;
    }
}
