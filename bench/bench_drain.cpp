// The durable work of draining a backlog, without window or logging: the baseline that the
// handler's own drain is measured against (bench/drain.sh).
//
//   tavl_bench_drain make-data RECORDS FILE     a simulator data file, half of each list
//   tavl_bench_drain bare URL PROGRAM_DIR       drains like the handler: the same requests,
//                                               JSON, employee look-up, source look-up, row
//                                               and source in one write-ahead-log commit,
//                                               both positions replaced whole
//   tavl_bench_drain old URL PROGRAM_DIR        the previous release's recipe: the row alone
//                                               in a rollback-journal commit, both positions
//                                               replaced with a sync each
//
//   tavl_bench_drain file-system FOLDER         whether position files in FOLDER are
//                                               replaced without a sync of their own
//
// Prints "drained N records in S s (durable work D s, cpu C s)" on standard output.
#include "callins/callins.h"
#include "config/JexGLB.h"
#include "data/sqlitefile.h"
#include "platform/replacefile.h"
#include "platform/toolcli.h"
#include "time/tdatetime.h"
#include "util/inifiles.h"
#include "webclient/jsontext.h"
#include "webclient/mirnrecs.h"
#include "webclient/uPostLandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

// Bare is the handler's own path, where the row and its source row share one transaction and the
// positions go through SetIniStr. Old switches the rows file to DELETE journal mode in the
// constructor, writes no source row and rewrites each position file through QSaveFile.
enum class TRecipe { Bare, Old };

// Status 1 is the one the help text gives for a failed drain or data file.
int Fail(const QString& text) {
    std::fprintf(stderr, "tavl_bench_drain: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// n drives every field in cycles, so a long list repeats a few employees and event types. For
// example, n = 13 gives the time 11:13:31 (hour 10 + 13 % 12, minute 13, second 91 % 60),
// land-line id 502, event type 10 and employee 7001; hours stay within 10 to 21.
QJsonObject Item(int id, int n, bool landLine) {
    const QString time = QStringLiteral("2026-01-15T%1:%2:%3Z")
                             .arg(10 + n % 12, 2, 10, QLatin1Char('0'))
                             .arg(n % 60, 2, 10, QLatin1Char('0'))
                             .arg(n * 7 % 60, 2, 10, QLatin1Char('0'));
    QJsonObject item{{"id", id},
                     {"landLineCallInId", 501 + n % 4},
                     {"eventType", 10 * (1 + n % 13)},
                     {"employeeId", 7000 + n % 4},
                     {"firstName", "Anna"},
                     {"lastName", "Berg"}};
    // Land-line records carry a call time and a phone number; mobile records carry a track time, a
    // device, a position and an address.
    if (landLine) {
        item.insert("callInTime", time);
        item.insert("callFromPhoneNo", "+15550100001");
    } else {
        item.insert("trackTime", time);
        item.insert("deviceHardwareId", "device-1");
        item.insert("latitude", "40.712800");
        item.insert("longitude", "-74.006000");
        item.insert("address", "1 Main Street");
    }
    return item;
}

// Each list gets records / 2 items, so an odd count loses one: 5 gives two land-line and two
// mobile records. A count of zero, a negative count or a non-number (toInt gives 0) writes two
// empty lists. Ids start at 100001 and 200001, so the two lists never share an id.
int MakeData(int records, const QString& file) {
    QJsonArray landLine;
    QJsonArray mobile;
    for (int n = 0; n < records / 2; ++n) {
        landLine.append(Item(100001 + n, n, true));
        mobile.append(Item(200001 + n, n, false));
    }
    // The account matches the tenancy and user names that Drain sets before it asks for pages.
    const QJsonObject data{
        {"account", QJsonObject{{"tenancyName", "demo"}, {"userName", "demo"}, {"password", ""}}},
        {"landLineCalls", landLine},
        {"gpsPatrols", mobile}};
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(data).toJson()) < 0)
        return Fail(QStringLiteral("cannot write %1").arg(file));
    return 0;
}

// The rows and positions of one program folder made by scripts/make-program-folder.sh.
class TDrain {
public:
    // The product folder qiv/ holds the employee file, opened read-only, and qivsys.ini; the local
    // folder data/ holds the rows file and TAVLLastUsedData.ini. Members are built in declaration
    // order, so FProduct and FLocal must stay declared before the two connections that use them.
    TDrain(TRecipe recipe, const QString& programDir)
        : FRecipe(recipe), FProduct(programDir + QStringLiteral("/qiv/")),
          FLocal(programDir + QStringLiteral("/data/")),
          FEmployees(FProduct + QStringLiteral("EmpMast.dat"), tbsql::OpenMode::ReadOnly),
          FRows(FLocal + QStringLiteral("JexMstL.dat"), tbsql::OpenMode::ReadWrite) {
        // Only the old recipe changes the journal mode; Bare keeps the mode the connection opened
        // with.
        if (recipe == TRecipe::Old)
            FRows.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }

    // Every record of the list after position 0, page by page; the number taken.
    int DrainList(bool landLine) {
        // Position "0" asks for the start of the list; each request asks for up to "100" records
        // after the position.
        QString position = QStringLiteral("0");
        int taken = 0;
        // The loop ends only on a page with no items. A failed request or unreadable JSON throws,
        // and Drain turns that into status 1.
        for (;;) {
            QString page;
            const bool ok = landLine ? GetLandLineCall(GLbUrlWeb, "100", position, "0", page)
                                     : GetGpsPatrol(GLbUrlWeb, "100", position, "0", page);
            QJsonObject object;
            QString error;
            if (!ok || !ParseJsonObject(page, object, error))
                throw std::runtime_error(("cannot read a page: " + page + error).toStdString());
            const QJsonArray items = object.value(QStringLiteral("items")).toArray();
            if (items.isEmpty())
                return taken;
            // The position becomes the id of each record in turn, so the next request starts after
            // the last record of this page.
            for (int idx = 0; idx < items.size(); ++idx) {
                position = Take(landLine, items, idx);
                ++taken;
            }
        }
    }

    // The time spent in the look-ups, the row and the positions.
    double DurableSeconds() const { return double(FDurableNs) / 1e9; }

private:
    // One record: its employee, its source, its row, its positions. Returns its id.
    QString Take(bool landLine, const QJsonArray& items, int idx) {
        // Both structs are built but only the one for the current list is filled. The id, employee
        // and time are read before the timer starts, so parsing is not counted as durable work.
        TLandLine l;
        TGpsPatrol g;
        if (landLine)
            SpliteLandLine(l, items, idx);
        else
            SpliteGpsPatrol(g, items, idx);
        const QString id = landLine ? l.LandLineLogID : g.ID;
        const int empId = (landLine ? l.LandLineCallInEmpId : g.LandLineCallInEmpId).toInt();
        const TDateTime utc = EnCodeDateAndT(landLine ? l.callInTime : g.TrackTime);
        QElapsedTimer durable;
        durable.start();
        // A row is written only for a known employee whose source is not yet stored. The positions
        // move for every record, so an unknown employee or a record already stored is still passed
        // over next time.
        if (FindEmployee(empId) && !SourceStored(landLine, id))
            WriteRow(landLine, id, empId, utc, landLine ? l.callFromPhoneNo : g.deviceHardwareId);
        StorePositions(landLine, id);
        FDurableNs += durable.nsecsElapsed();
        return id;
    }

    // Returns true when at least one EmployeeMaster row matches. IS also matches NULL, and the
    // statement is prepared again on each call.
    bool FindEmployee(int empId) {
        tbsql::Statement find(FEmployees, QStringLiteral("SELECT * FROM EmployeeMaster WHERE "
                                                         "EmpID IS ? ORDER BY EmpID LIMIT 1"));
        find.Bind(1, empId);
        return find.Step();
    }

    bool SourceStored(bool landLine, const QString& id) {
        // The old search looks in the row table itself, by the id cut to 10 characters, with EmpId
        // IS 0.
        if (FRecipe == TRecipe::Old) {
            // The previous release searched the row's own index by the cut id.
            tbsql::Statement find(
                FRows, QStringLiteral("SELECT JexId FROM LocalJEXMaster WHERE %1 IS ? AND EmpId "
                                      "IS ? LIMIT 1")
                           .arg(landLine ? QStringLiteral("MirnLandLineCallInId")
                                         : QStringLiteral("MirnGpsPatrolLogId")));
            find.Bind(1, id.left(10));
            find.Bind(2, 0);
            return find.Step();
        }
        // As the handler searches: the whole id, then the id cut to the row's column.
        const QString cut = id.left(10);
        // An 11-character id such as "12345678901" is looked up whole, then as "1234567890". A
        // short id such as "100001" equals its cut and costs only one query.
        return SourceIdStored(landLine, id) || (cut != id && SourceIdStored(landLine, cut));
    }

    // A source is keyed by its list name, "LandLine" or "Mobile", together with the full id.
    bool SourceIdStored(bool landLine, const QString& id) {
        tbsql::Statement find(FRows, QStringLiteral("SELECT JexId FROM LocalJEXMasterSource "
                                                    "WHERE SourceList = ? AND SourceId = ?"));
        find.Bind(1, landLine ? QStringLiteral("LandLine") : QStringLiteral("Mobile"));
        find.Bind(2, id);
        return find.Step();
    }

    void WriteRow(bool landLine, const QString& id, int empId, TDateTime utc,
                  const QString& caller) {
        // The activity and changed dates come from the local clock now, while the call date and
        // time come from the record's time, with the seconds set to 00.
        const QString day = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
        const QString callDay = QDateTimeFromDateTime(utc).toString(QStringLiteral("yyyy-MM-dd"));
        const QString callTime = QDateTimeFromDateTime(utc).toString(QStringLiteral("HH:mm:00"));
        // Only Bare opens a transaction; the old recipe's single insert commits on its own.
        std::optional<tbsql::Transaction> transaction;
        if (FRecipe == TRecipe::Bare)
            transaction.emplace(FRows);
        tbsql::Statement insert(
            FRows,
            QStringLiteral(
                "INSERT INTO LocalJEXMaster (Status, ProcessedType, OriginalProcessType, "
                "AutoProcessResult, ActivityState, ActivityDate, ActivityTime, ClnId, SitID, "
                "SiteCode, PostNo, EmpId, EmpFirstName, EmpLastName, LocalCalledInDate, "
                "LocalCalledInTime, ActualCalledInDate, ActualCalledInTime, CallType, CallerID, "
                "Comments, SchId, SchDate, TznMatchLevel, TznId, BrnId, CompanyId, CallInCodeId, "
                "JEXActyHandlerID, JEXCallHandlerID, MessageAttached, MessageRead, "
                "MessageReadBy, MessageReadDt, MessageReadTime, AttachedMessageId, ChangedBy, "
                "ChangedDt, ChangedTime, Latitude, Longitude, %1) VALUES ('C', 'A', 'A', 1, "
                "'C', ?, ?, 0, 0, '', 0, ?, 'Anna', 'Berg', ?, ?, ?, ?, 1, ?, '', 0, "
                "'1899-12-30', 1, 0, 0, 1, 1, '', 'MIRN', 'N', 'N', '', '1899-12-30', "
                "'00:00:00', '', 'MIRN', ?, ?, '', '', ?)")
                .arg(landLine ? QStringLiteral("MirnLandLineCallInId")
                              : QStringLiteral("MirnGpsPatrolLogId")));
        // There are 11 values in placeholder order: activity date and time, employee, local call
        // date and time, actual call date and time (the same two), caller, changed date and time,
        // and the id cut to 10 characters for the list's column.
        const QList<QVariant> values{day,      now,    empId, callDay, callTime,   callDay,
                                     callTime, caller, day,   now,     id.left(10)};
        for (int i = 0; i < values.size(); ++i)
            insert.Bind(i + 1, values.at(i));
        insert.Step();
        // The old recipe stops here, with no source row.
        if (!transaction)
            return;
        tbsql::Statement source(FRows, QStringLiteral("INSERT INTO LocalJEXMasterSource (JexId, "
                                                      "SourceList, SourceId) VALUES (?, ?, ?)"));
        // LastInsertRowId must be read before any other insert on FRows, or the source row would
        // point at the wrong row.
        source.Bind(1, FRows.LastInsertRowId());
        source.Bind(2, landLine ? QStringLiteral("LandLine") : QStringLiteral("Mobile"));
        source.Bind(3, id);
        source.Step();
        // The row and its source row are committed together.
        transaction->Commit();
    }

    void StorePositions(bool landLine, const QString& id) {
        // Each list has its own key, and the same id goes to both files. With the URL u, the
        // land-line id goes to qivsys.ini section "MIRN=u" and to TAVLLastUsedData.ini section
        // MIRNWebHandler, both under the key LastLandLineCallId.
        const QString key =
            landLine ? QStringLiteral("LastLandLineCallId") : QStringLiteral("LastGpsPatrolId");
        StorePosition(FProduct + QStringLiteral("qivsys.ini"), QStringLiteral("MIRN=") + GLbUrlWeb,
                      key, id);
        StorePosition(FLocal + QStringLiteral("TAVLLastUsedData.ini"),
                      QStringLiteral("MIRNWebHandler"), key, id);
    }

    void StorePosition(const QString& file, const QString& section, const QString& key,
                       const QString& id) {
        if (FRecipe == TRecipe::Bare) {
            SetIniStr(file, section, key, id, platform::TReplaceDurability::WholeOnly);
            return;
        }
        // The previous release: the whole file through a temporary file, synced, renamed.
        QFile old(file);
        // A missing or unreadable file counts as empty, so WriteValue builds the file from the one
        // key.
        const QByteArray content = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
        // QSaveFile writes a temporary file and renames it over the old one on commit; any failure
        // throws.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(inifile::WriteValue(content, section, key, id)) < 0 || !out.commit())
            throw std::runtime_error(("cannot write " + file).toStdString());
    }

    TRecipe FRecipe;
    QString FProduct;
    QString FLocal;
    tbsql::Connection FEmployees;
    tbsql::Connection FRows;
    // Nanoseconds summed over every record's look-ups, row and positions.
    qint64 FDurableNs = 0;
};

// User plus system CPU time of the whole process. Drain subtracts the value taken before draining,
// so the time to start the program is left out.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int Drain(TRecipe recipe, const QString& url, const QString& programDir) {
    // These globals give the web address and account that GetLandLineCall and GetGpsPatrol use.
    GLbUrlWeb = url;
    GlbTencyName = QStringLiteral("demo");
    GlbUserName = QStringLiteral("demo");
    GlbPassword.clear();
    try {
        TDrain drain(recipe, programDir);
        QElapsedTimer timer;
        // The timer starts after TDrain is built, so opening the databases is not timed.
        timer.start();
        const double cpuBefore = CpuSeconds();
        // The land-line list is drained completely before the mobile list starts.
        const int taken = drain.DrainList(true) + drain.DrainList(false);
        std::printf("drained %d records in %.3f s (durable work %.3f s, cpu %.3f s)\n", taken,
                    double(timer.nsecsElapsed()) / 1e9, drain.DurableSeconds(),
                    CpuSeconds() - cpuBefore);
        return 0;
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TToolCommandLine cmd(
        QStringLiteral("tavl_bench_drain"),
        QStringLiteral("The baseline of bench/drain.sh.\n\n"
                       "  make-data RECORDS FILE   write a mirn-sim data file of RECORDS events\n"
                       "  bare URL PROGRAM_DIR     drain the lists with the handler's durable "
                       "work alone\n"
                       "  old URL PROGRAM_DIR      the same with the previous release's recipe\n"
                       "  file-system FOLDER       whether position files there need a sync"),
        QStringLiteral("  0  done\n  1  the drain or the data file failed\n"
                       "  2  the command line is wrong\n"));
    cmd.Parser().addPositionalArgument(QStringLiteral("command"),
                                       QStringLiteral("make-data, bare, old or file-system."),
                                       QStringLiteral("COMMAND ARGUMENTS"));
    if (const std::optional<int> status = cmd.Parse(QCoreApplication::arguments()))
        return *status;
    const QStringList args = cmd.Parser().positionalArguments();
    // file-system takes exactly one folder and reports what platform::RenameKeepsWholeFiles says
    // about it.
    if (args.size() == 2 && args[0] == QLatin1String("file-system")) {
        std::printf("position files in %s: %s\n", qPrintable(args[1]),
                    platform::RenameKeepsWholeFiles(args[1])
                        ? "kept whole by the file system, replaced without a sync"
                        : "synced before they replace the old ones");
        return 0;
    }
    // A record count that is not a number becomes 0 and produces a file of two empty lists.
    if (args.size() == 3 && args[0] == QLatin1String("make-data"))
        return MakeData(args[1].toInt(), args[2]);
    if (args.size() == 3 && (args[0] == QLatin1String("bare") || args[0] == QLatin1String("old")))
        return Drain(args[0] == QLatin1String("bare") ? TRecipe::Bare : TRecipe::Old, args[1],
                     args[2]);
    // Any other command or argument count is a usage error.
    return cmd.UsageError(QStringLiteral("unknown command or wrong number of arguments"));
}
