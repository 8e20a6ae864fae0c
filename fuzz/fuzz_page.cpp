// A downloaded page through the whole record path: the page, its records, the employee
// look-up, the conversion, the row write into a real table file and the stored positions.
// Every record becomes exactly one row dated as an independent conversion dates it, or is
// logged as skipped or failed; no critical error comes from a record; the stored position
// only moves forward through the page's ids.
#include "fuzz_support.h"

#include "callins/callinhost.h"
#include "callins/callins.h"
#include "config/JexGLB.h"
#include "data/JexDb_.h"
#include "data/tbtool.h"
#include "util/ansi.h"
#include "util/inifiles.h"
#include "webclient/jsontext.h"
#include "webclient/mirnrecs.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A host that records instead of showing anything. Log lines are counted by their text, a critical
// error is kept, and each time the cycle lets messages run the position in force is snapshotted
// into Positions.
class TFuzzHost final : public ICallInHost, public TCallInVars {
public:
    explicit TFuzzHost(TJexDb_Dm& dm) : FDm(dm) {}
    void DisplayStatus(const QString&) override {}
    void DisplayStatusAndLog(const QString& text) override { Log(text); }
    void DisplayStatusAndLogFail(const QString& text) override { Log(text); }
    void LogMsg(const QString& text) override { Log(text); }
    void LogWarnMsg(const QString& text) override { Log(text); }
    void LogFailMsg(const QString& text) override { Log(text); }
    void LogMsgWithDesc(const QString& text) override { Log(text); }
    void LogFailMsgWithDesc(const QString& text) override { Log(text); }
    void DisplayStatistics() override {}
    void DisplayCurrentCaller() override {}
    // Once a text is kept here, AbortOperation and StopRequested return true, so the item loop
    // leaves the rest of the page at its next check.
    void DoCriticalError(const QString& text) override { Critical = text; }
    // The item loop calls this before every item, so Positions gets the stored position as it
    // stood before each record.
    void ProcessMessages() override { Positions << Position(); }
    bool AbortOperation() override { return !Critical.isEmpty(); }
    bool StopRequested() const override { return !Critical.isEmpty(); }
    bool IsCancelRequested() const override { return false; }
    TJexDb_Dm& DataModule() override { return FDm; }
    TCallInVars& Vars() override { return *this; }

    // Reads the global that the cycle writes when it stores a position; which one depends on the
    // same flag the page is run with.
    QString Position() const { return IsLandLine ? GlbLandLineCallId : GlbGpsPatrolId; }
    // Processed counts the cycle's "... successfully processed." message. The entry point
    // subtracts AlreadyStored from it, so messages containing "already stored" count as processed
    // records that add no row.
    void Log(const QString& text) {
        if (text.contains(QLatin1String("successfully processed")))
            ++Processed;
        if (text.contains(QLatin1String("already stored")))
            ++AlreadyStored;
    }

    bool IsLandLine = true;
    QString Critical;
    QStringList Positions;
    int Processed = 0;
    int AlreadyStored = 0;

private:
    TJexDb_Dm& FDm;
};

// Every input starts from this position, and CheckPositions accepts it only before any id of the
// page has been stored.
const QString StartPosition = QStringLiteral("start");

// The product folder with employees 101 to 103 and a dispatch zone one hour ahead of UTC
// without daylight saving; globals as the handler sets them.
struct TWorld {
    // Built once per process through World(), so everything here holds for every input and is
    // never rebuilt.
    TWorld() {
        FuzzApplication();
        const QString product = FuzzFolder() + QStringLiteral("qiv/");
        QDir().mkpath(product);
        tbtool::CreateTableFile(product, QStringLiteral("EmployeeMaster"));
        tbtool::CreateTableFile(product, QStringLiteral("TimeZoneMaster"));
        tbtool::ImportTableCsv(product, QStringLiteral("EmployeeMaster"),
                               "EmpID,FirstName,LastName,Status\n101,Ann,Archer,A\n"
                               "102,Bob,Baker,A\n103,Cleo,Carter,A\n");
        tbtool::ImportTableCsv(product, QStringLiteral("TimeZoneMaster"),
                               "TznID,TznCode,Description,GmtOffsetSign,GmtOffset,DayLightSaving\n"
                               "1,CET,CET zone,+,01:00:00,0\n");
        const QString ini = product + QStringLiteral("qivsys.ini");
        const char* const settings[][3] = {{"PhoneCallInSystem", "Enabled", "1"},
                                           {"SCHEDULE", "StartDayOfWeek", "1"},
                                           {"TimeZones", "Enabled", "1"},
                                           {"TimeZones", "DispatchTimeZone", "1"},
                                           {"TimeZones", "DaylightSavingRegion", "1"}};
        for (const auto& s : settings)
            SetIniStr(ini, QString::fromLatin1(s[0]), QString::fromLatin1(s[1]),
                      QString::fromLatin1(s[2]));
        // The address is set before the positions are written because it forms their section name.
        // The page path taken here downloads nothing, so the address is never asked.
        GLbUrlWeb = QStringLiteral("http://127.0.0.1:9");
        for (const char* key : {"LastLandLineCallId", "LastGpsPatrolId"})
            SetIniStr(ini, QStringLiteral("MIRN=") + GLbUrlWeb, QString::fromLatin1(key),
                      StartPosition);
        // The globals start where the stored positions do.
        GlbLandLineCallId = GlbGpsPatrolId = StartPosition;
        FirstCompanyDBPath = product;
        GlbIsAltDatabaseEnabled = false;
        GlbNotIntegratedWithQIVMode = false;
        GlbIDHandle = QStringLiteral("FZ01");
        Dm.OnGeneralMsg = [](TGeneralMsgTypes, const QString& text) {
            std::fprintf(stderr, "data module: %s\n", qPrintable(text));
        };
        // Without usable company settings no input could reach a row, so this aborts instead.
        FuzzCheck(Dm.ReadInCompanyIniVars(), "the product cannot be used");
    }
    TJexDb_Dm Dm;
    // Counts inputs; FreshLocal alternates between two local folders by its parity.
    int Round = 0;
};

TWorld& World() {
    static TWorld world;
    return world;
}

// A fresh local folder per input, so that each page meets an empty LocalJEXMaster.
QString FreshLocal(TWorld& world) {
    // Round 1 gives local1/, round 2 gives local0/. The open tables are closed first so that the
    // data module holds none of the files being removed.
    const QString local = FuzzFolder() + QStringLiteral("local%1/").arg(++world.Round % 2);
    world.Dm.CloseAllOpenDBTable();
    QDir(local).removeRecursively();
    QDir().mkpath(local);
    tbtool::CreateTableFile(local, QStringLiteral("LocalJEXMaster"));
    tbtool::CreateTableFile(local, QStringLiteral("LocalEmployeeMaster"));
    // These globals name where the local tables and the last-used-data file live, so they must be
    // set before the tables are opened below.
    GlbLocalDataDir = local;
    LastUsedDataIniFullFileName = local + QStringLiteral("TAVLLastUsedData.ini");
    FuzzCheck(world.Dm.OpenDatabases() && world.Dm.OpenLocalDBTables(), "no local tables");
    return local;
}

// ---- The independent conversion -------------------------------------------------------------

std::optional<int> Number(const QString& text) {
    // Takes only a sign and digits that also fit an int. " 12 " gives 12 and "+7" gives 7; "12a"
    // and "1e3" give nothing, and "99999999999" matches the pattern but fails toInt.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.toInt(&ok);
    return digits.match(t).hasMatch() && ok ? std::optional<int>(value) : std::nullopt;
}

// A member's text as the record holds it: the single-byte code page, at most 255 characters.
QString MemberText(const QJsonObject& item, const char* member) {
    return AnsiFit(JsonValueText(item.value(QLatin1String(member))), RecordFieldChars);
}

// "yyyy-MM-dd hh:mm:00" of the record's time in the dispatch zone; "" when there is none.
QString ExpectedLocal(const QString& time) {
    // A piece that runs past the end gives nothing, so a 16-character time, which lacks the
    // seconds, gives "".
    const auto piece = [&](int from, int length) {
        return time.size() >= from + length ? Number(time.mid(from, length)) : std::nullopt;
    };
    const auto y = piece(0, 4), mo = piece(5, 2), d = piece(8, 2);
    const auto h = piece(11, 2), mi = piece(14, 2), s = piece(17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *y < 1 || !QTime::isValid(*h, *mi, *s, 0))
        return QString();
    const QDate date(*y, *mo, *d);
    if (!date.isValid())
        return QString();
    // Seconds are dropped and the zone set up in TWorld is one hour ahead with no daylight saving.
    // For example, 23:30:45 UTC becomes 00:30:00 of the next day.
    const QDateTime local = QDateTime(date, QTime(*h, *mi), Qt::UTC).addSecs(3600);
    // A time shifted past year 9999 cannot be a row.
    if (local.date().year() > 9999)
        return QString();
    return local.toString(QStringLiteral("yyyy-MM-dd hh:mm:00"));
}

struct TExpected {
    QStringList Ids;         // every item's id text, in order
    QStringList RowsAllowed; // "emp|date time" of every item that may become a row
};

// Reads the page apart from the cycle. Ids keeps every item, readable or not, in page order.
// RowsAllowed is only an upper bound: an unknown employee or a failed write still keeps an item
// out of the table.
TExpected Expect(const QString& pageText, bool isLandLine) {
    TExpected expected;
    const QJsonObject page = QJsonDocument::fromJson(pageText.toUtf8()).object();
    // The time member is chosen by the same flag as the cycle's kind.
    const char* timeMember = isLandLine ? "callInTime" : "trackTime";
    for (const QJsonValue& value : page.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        expected.Ids << MemberText(item, "id");
        const std::optional<int> emp = Number(MemberText(item, "landLineCallInId"));
        const QString local = ExpectedLocal(MemberText(item, timeMember));
        if (emp && !local.isEmpty())
            expected.RowsAllowed << QStringLiteral("%1|%2").arg(*emp).arg(local);
    }
    return expected;
}

// Builds "emp|date time" strings from the exported table, finding each column by its header name.
// A missing column gives index -1, and value() then yields an empty string.
QStringList RowsOf(const QString& local) {
    const QList<QStringList> lines = tbtool::ParseCsv(
        QString::fromUtf8(tbtool::ExportTableCsv(local, QStringLiteral("LocalJEXMaster"))));
    QStringList rows;
    // An empty export has no header and no rows.
    if (lines.isEmpty())
        return rows;
    const QStringList& head = lines.first();
    const qsizetype emp = head.indexOf(QStringLiteral("EmpId"));
    const qsizetype date = head.indexOf(QStringLiteral("LocalCalledInDate"));
    const qsizetype time = head.indexOf(QStringLiteral("LocalCalledInTime"));
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << QStringLiteral("%1|%2 %3")
                    .arg(lines[i].value(emp), lines[i].value(date), lines[i].value(time));
    return rows;
}

// Each stored position is the start or an id of the page, never one before the last.
void CheckPositions(const QStringList& positions, const QStringList& ids) {
    // at stays -1 until the first id is found; only until then may the start position appear.
    qsizetype at = -1;
    for (const QString& position : positions) {
        if (position == StartPosition && at < 0)
            continue;
        // The search starts at the last found index, so a position may repeat but never go back.
        // With ids a, b, c, the positions start, start, a, a, c pass; start, b, a fails because a
        // is not found at or after index 1.
        const qsizetype found = ids.indexOf(position, std::max<qsizetype>(at, 0));
        FuzzCheck(found >= 0, "a position that is no id of the page at or after the last",
                  position);
        at = found;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    TWorld& world = World();
    const QString local = FreshLocal(world);
    TFuzzHost host(world.Dm);
    // The low bit of the first byte picks the land-line or the mobile cycle; the remaining bytes
    // are the page.
    host.IsLandLine = (data[0] & 1) == 0;
    const QString pageText =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // An earlier input may have moved the globals, and TWorld set them only once, so they are
    // reset here.
    GlbLandLineCallId = GlbGpsPatrolId = StartPosition;
    QString position = StartPosition;
    try {
        // Handles this one page as a downloaded page, with no request and no further paging.
        ProcessDownloadedPage(host, host.IsLandLine, pageText, position);
    } catch (const ECallInPageError&) {
        return 0; // a page that is no list page: the cycle logs it
    }
    // A final snapshot after the last item, so that the last stored position is checked too.
    host.Positions << host.Position();
    FuzzCheck(host.Critical.isEmpty(), "a record made a critical error", host.Critical);

    const TExpected expected = Expect(pageText, host.IsLandLine);
    const QStringList rows = RowsOf(local);
    // Each newly processed record must have added exactly one row.
    FuzzCheck(rows.size() == host.Processed - host.AlreadyStored,
              "rows and successfully processed records differ",
              QStringLiteral("%1 rows, %2 processed").arg(rows.size()).arg(host.Processed));
    for (const QString& row : rows)
        FuzzCheck(expected.RowsAllowed.contains(row), "a row that no record converts to", row);
    CheckPositions(host.Positions, expected.Ids);
    return 0;
}
