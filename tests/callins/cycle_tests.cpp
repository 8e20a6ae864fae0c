// The two download cycles: their log lines, stored positions, paging and stops.
#include "callins_fixture.h"

#include "callins/callins.h"
#include "config/JexGLB.h"
#include "tables_fixture.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// A fault that answers every list request of the source with this page.
QJsonObject PageFault(const CycleSource& source, const QJsonObject& page, int times = -1) {
    const QJsonObject body{{"success", true}, {"result", page}};
    QJsonObject fault{{"target", source.FaultTarget},
                      {"kind", "reply"},
                      {"status", 200},
                      {"body", QString::fromUtf8(QJsonDocument(body).toJson())}};
    if (times > 0)
        fault.insert("times", times);
    return fault;
}

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

TEST_F(CallInTest, EachOutcomeHasItsLinesAndMovesTheStoredPositions) {
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        FHost.Reset();
        Serve({}, {});
        const QJsonObject skippedNull = source->Item({1, QJsonValue::Undefined});
        const QJsonObject skippedBlank = source->Item({2, "  "});
        const QJsonObject unknown = source->Item({3, 999});
        const QJsonObject notNumber = source->Item({4, "abc"});
        const QJsonObject written = source->Item({5, 101});
        const QJsonArray items{skippedNull, QJsonValue::Null, skippedBlank,
                               unknown,     notNumber,        written};
        ASSERT_TRUE(FSim->AddFault(PageFault(*source, {{"totalCount", 6}, {"items", items}}, 1)));
        QStringList stored; // both stored positions at each pump: before each record
        FHost.OnPump = [&] { stored << Positions(*source); };

        source->Run(FHost);
        stored << Positions(*source);

        const QString processing = Text(source->Processing);
        const QString skipped = Text(source->Skipped);
        EXPECT_EQ(FHost.Lines, QStringList({
                                   "log: " + Text(source->Checking),
                                   "fail: " + Text(source->CannotAnalyze),
                                   "log: " + processing + source->Describe(unknown),
                                   "warn: " + skipped + "999] not found in QIV Emp Table\r\n" +
                                       source->Describe(unknown),
                                   "log: " + processing + source->Describe(notNumber),
                                   "warn: " + skipped + "abc] not found in QIV Emp Table\r\n" +
                                       source->Describe(notNumber),
                                   "log: " + processing + source->Describe(written),
                                   "log: " + Text(source->Processed),
                                   "stats: 1/1/0",
                               }));
        // The unreadable record (between 1 and 2) leaves the position where it was.
        stored.removeDuplicates();
        EXPECT_EQ(stored, QStringList({"0|0", "1|1", "2|2", "3|3", "4|4", "5|5"}));
        EXPECT_EQ(RowValues(source->IsLandLine ? "MirnLandLineCallInId" : "MirnGpsPatrolLogId"),
                  QStringList({"5"}));
        ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
    }
}

TEST_F(CallInTest, PagesFollowTotalCountAndStartBehindTheLastRecord) {
    // 250 land-line call-ins: 250 with 100 items, 150 with 100, 50 with 50. 150 mobile events:
    // 150 with 100, then 50 with 50. Records of nobody in the product keep the rows few.
    QList<TestRecord> landLine, mobile;
    for (int id = 1; id <= 250; ++id)
        landLine.append({id, id % 50 == 0 ? QJsonValue(101) : QJsonValue("null")});
    for (int id = 1001; id <= 1150; ++id)
        mobile.append({id, id % 50 == 0 ? QJsonValue(102) : QJsonValue::Undefined});
    Serve(Items(LandLineSource, landLine), Items(MobileSource, mobile));

    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);

    EXPECT_EQ(RequestedLastIds(LandLineSource), QStringList({"0", "100", "200"}));
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList({"0", "1100"}));
    EXPECT_EQ(FHost.Of("stats"), QStringList({"2/2/0", "4/4/0", "5/5/0", "7/7/0", "8/8/0"}))
        << "once per page, counted over the pass";
    EXPECT_EQ(RowValues("MirnLandLineCallInId").join(','), "50,100,150,200,250,,,");
    EXPECT_EQ(RowValues("MirnGpsPatrolLogId").join(','), ",,,,,1050,1100,1150");
    EXPECT_EQ(Positions(LandLineSource), "250|250");
    EXPECT_EQ(Positions(MobileSource), "1150|1150");
}

TEST_F(CallInTest, AnEmptyListIsOneRequestAndOneLine) {
    Serve({}, {}, "7", "8");
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    EXPECT_EQ(FHost.Lines,
              QStringList({"log: " + Text(LandLineSource.Checking),
                           "log: No Land Line Call In Data Found",
                           "log: " + Text(MobileSource.Checking), "log: No RCheckIn Data Found"}));
    EXPECT_EQ(RequestedLastIds(LandLineSource), QStringList({"7"}));
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList({"8"}));
    EXPECT_EQ(Positions(LandLineSource), "7|7");
}

TEST_F(CallInTest, ADownloadFailureIsLoggedWithTheCyclesPrefix) {
    Serve(Items(LandLineSource, {{1}}), Items(MobileSource, {{2}}));
    ASSERT_TRUE(FSim->AddFault({{"target", "lists"},
                                {"kind", "httpError"},
                                {"message", "Service down"},
                                {"details", "maintenance"}}));
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    EXPECT_EQ(
        FHost.Lines,
        QStringList({"fail: Fail to download Land Line Call In data: Service down",
                     "fail: Fail to download RCheckin data: Service down,Details:maintenance"}));
    EXPECT_EQ(Rows().size(), 0);
    EXPECT_EQ(Positions(LandLineSource), "0|0");
}

TEST_F(CallInTest, APageThatIsNotAListPageRaises) {
    const struct {
        const char* What;
        QJsonValue Result;
    } cases[] = {
        {"not JSON", "<html>busy</html>"},
        {"no totalCount", QJsonObject{{"items", QJsonArray{}}}},
        {"totalCount beyond 32 bits",
         QJsonObject{{"totalCount", 5000000000.0}, {"items", QJsonArray()}}},
        {"totalCount not a number", QJsonObject{{"totalCount", "many"}, {"items", QJsonArray()}}},
        {"no items", QJsonObject{{"totalCount", 3}}},
        {"items not a list", QJsonObject{{"totalCount", 3}, {"items", "1,2,3"}}},
    };
    Serve({}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(FSim->Reset());
        const QJsonObject body{{"success", true}, {"result", c.Result}};
        ASSERT_TRUE(FSim->AddFault({{"target", "landLine"},
                                    {"kind", "reply"},
                                    {"body", QString::fromUtf8(QJsonDocument(body).toJson())}}));
        EXPECT_THROW(ProcessLandLineCallInMainLine(FHost), ECallInPageError);
    }
}

// A record whose time or employee id cannot be converted is logged and counted as failed; the
// records behind it are stored, and with them the position.
TEST_F(CallInTest, ARecordThatCannotBeConvertedDoesNotHoldUpTheRest) {
    ImportRows(Product(), "EmployeeMaster", "EmpID,FirstName,LastName\n-1,No,Body\n");
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        FHost.Reset();
        ServeOnly(*source, {{1, 101, "2026-02-30T10:00:00Z"},
                            {2, 102, "yesterday"},
                            {3, "x3"}, // not a number, looked up as -1: an employee here
                            {4, 103}});
        QStringList stored;
        FHost.OnPump = [&] { stored << Positions(*source); };

        source->Run(FHost);
        stored << Positions(*source);

        const QString convert = source->IsLandLine
                                    ? "Cannot convert the Call In record downloaded (%1). "
                                      "Proceeding to next Call In record.\r\n"
                                    : "Cannot convert the RCheckin record downloaded (%1). "
                                      "Proceeding to next RCheckin record.\r\n";
        const QJsonArray items =
            Items(*source, {{1, 101, "2026-02-30T10:00:00Z"}, {2, 102, "yesterday"}, {3, "x3"}});
        EXPECT_EQ(FHost.Of("fail"),
                  QStringList({convert.arg("\"2026-02-30T10:00:00Z\" is not a valid date and "
                                           "time") +
                                   source->Describe(items[0].toObject()),
                               convert.arg("\"yesterday\" is not a valid date and time") +
                                   source->Describe(items[1].toObject()),
                               convert.arg("\"x3\" is not a valid employee id") +
                                   source->Describe(items[2].toObject())}));
        EXPECT_EQ(FHost.Of("stats"), QStringList({"4/1/3"}));
        stored.removeDuplicates();
        EXPECT_EQ(stored, QStringList({"0|0", "4|4"}));
        EXPECT_EQ(RowValues("EmpId"), QStringList({"103"}));

        // The next pass starts behind the last record.
        FHost.Reset();
        source->Run(FHost);
        EXPECT_EQ(FHost.Of("log").filter("Data Found").size(), 1);
        ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
    }
}

// Without a bound, a page none of whose records can be read would be requested again and
// again: the position does not move, so the same page comes back.
TEST_F(CallInTest, APageThatAdvancesNothingIsNotRequestedAgain) {
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        FHost.Reset();
        Serve({}, {}, "40", "40");
        const QJsonArray unreadable{QJsonValue::Null, QJsonValue::Null};
        ASSERT_TRUE(
            FSim->AddFault(PageFault(*source, {{"totalCount", 150}, {"items", unreadable}})));
        FHost.OnPump = [&] { // a cycle that repeats the page is cut short
            if (FHost.Of("stats").size() > 3)
                FHost.CancelRequested = true;
        };

        source->Run(FHost);

        const QString what = source->IsLandLine ? "Land Line Call In" : "RCheckin";
        EXPECT_EQ(FHost.Of("fail"),
                  QStringList({Text(source->CannotAnalyze), Text(source->CannotAnalyze),
                               "No " + what +
                                   " record of the page could be read or finished; the page is "
                                   "not requested again before the next Process."}));
        EXPECT_EQ(RequestedLastIds(*source), QStringList({"40"}));
        EXPECT_EQ(Positions(*source), "40|40");
    }
}

TEST_F(CallInTest, ACancelEndsTheCyclesBehindTheLastFinishedRecord) {
    Serve(Items(LandLineSource, {{1, 101}, {2, 102}, {3, 103}}), Items(MobileSource, {{9, 101}}));
    FHost.OnPump = [&] {
        if (FHost.Of("log").filter("successfully processed").size() == 2)
            FHost.CancelRequested = true;
    };
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2"}));
    EXPECT_EQ(Positions(LandLineSource), "2|2");
    EXPECT_EQ(FHost.Of("stats"), QStringList({"2/2/0"}));
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList()) << "no request after a cancel";
}

TEST_F(CallInTest, ThePositionGoesIntoTheProductFileOnlyWhereItExists) {
    ServeOnly(MobileSource, {{5, 101}});
    ASSERT_TRUE(QFile::remove(CompanySysIniFileName()));
    ProcessRCheckInDataMainLine(FHost);
    EXPECT_FALSE(QFile::exists(CompanySysIniFileName()));
    EXPECT_EQ(LastUsedPosition("LastGpsPatrolId"), "5");
}
