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
    // The page becomes the "result" of a successful reply, the shape a real list answer has.
    const QJsonObject body{{"success", true}, {"result", page}};
    QJsonObject fault{{"target", source.FaultTarget},
                      {"kind", "reply"},
                      {"status", 200},
                      {"body", QString::fromUtf8(QJsonDocument(body).toJson())}};
    // A positive count limits the fault to that many answers. The default of -1 leaves "times"
    // out, so the fault answers every list request of the source.
    if (times > 0)
        fault.insert("times", times);
    return fault;
}

QString Text(const char* text) {
    // Source texts are plain Latin-1 literals, converted once for the comparisons.
    return QString::fromLatin1(text);
}

} // namespace

TEST_F(CallInTest, EachOutcomeHasItsLinesAndMovesTheStoredPositions) {
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        // Each source gets a fresh host and simulator. The rows of the previous source are deleted
        // at the end of the loop body.
        FHost.Reset();
        Serve({}, {});
        // An undefined EmpId leaves the QIV employee id out of the item, and "  " sends a blank
        // one. Both are expected to be passed over with no line at all.
        const QJsonObject skippedNull = source->Item({1, QJsonValue::Undefined});
        const QJsonObject skippedBlank = source->Item({2, "  "});
        const QJsonObject unknown = source->Item({3, 999});
        const QJsonObject notNumber = source->Item({4, "abc"});
        const QJsonObject written = source->Item({5, 101});
        // Expected outcome by item: silent skip, unreadable (CannotAnalyze), silent skip, unknown
        // employee 999 (warn), non-numeric "abc" (warn), written. Only the last counts, giving
        // "stats: 1/1/0".
        const QJsonArray items{skippedNull, QJsonValue::Null, skippedBlank,
                               unknown,     notNumber,        written};
        // One answer only: the page holds all six of totalCount 6, so no second page is needed.
        ASSERT_TRUE(FSim->AddFault(PageFault(*source, {{"totalCount", 6}, {"items", items}}, 1)));
        QStringList stored; // both stored positions at each pump: before each record
        // The pump runs before each record, so each entry shows the positions the previous record
        // left behind.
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
        // The null item sits between ids 1 and 2 and adds no new pair. That leaves exactly 0
        // through 5, each stored in both files at once.
        EXPECT_EQ(stored, QStringList({"0|0", "1|1", "2|2", "3|3", "4|4", "5|5"}));
        EXPECT_EQ(RowValues(source->IsLandLine ? "MirnLandLineCallInId" : "MirnGpsPatrolLogId"),
                  QStringList({"5"}));
        // Without this the second source's RowValues would also see the first source's row.
        ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
    }
}

TEST_F(CallInTest, PagesFollowTotalCountAndStartBehindTheLastRecord) {
    // 250 land-line call-ins: 250 with 100 items, 150 with 100, 50 with 50. 150 mobile events:
    // 150 with 100, then 50 with 50. Records of nobody in the product keep the rows few.
    QList<TestRecord> landLine, mobile;
    // Only multiples of 50 name employee 101; the rest send the text "null" and are skipped. That
    // gives five land-line rows: 50, 100, 150, 200 and 250.
    for (int id = 1; id <= 250; ++id)
        landLine.append({id, id % 50 == 0 ? QJsonValue(101) : QJsonValue("null")});
    for (int id = 1001; id <= 1150; ++id)
        mobile.append({id, id % 50 == 0 ? QJsonValue(102) : QJsonValue::Undefined});
    Serve(Items(LandLineSource, landLine), Items(MobileSource, mobile));

    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);

    // Each page's request starts at the last record of the page before: 0, then 100, then 200.
    EXPECT_EQ(RequestedLastIds(LandLineSource), QStringList({"0", "100", "200"}));
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList({"0", "1100"}));
    // The counters are shared through Vars() and never reset between the cycles. Land-line pages
    // add 2, 2 and 1 (2, 4, 5), then mobile pages add 2 and 1 (7, 8).
    EXPECT_EQ(FHost.Of("stats"), QStringList({"2/2/0", "4/4/0", "5/5/0", "7/7/0", "8/8/0"}))
        << "once per page, counted over the pass";
    // Land-line rows come first. The five mobile rows have no land-line id, hence the empty fields
    // after the commas.
    EXPECT_EQ(RowValues("MirnLandLineCallInId").join(','), "50,100,150,200,250,,,");
    EXPECT_EQ(RowValues("MirnGpsPatrolLogId").join(','), ",,,,,1050,1100,1150");
    EXPECT_EQ(Positions(LandLineSource), "250|250");
    EXPECT_EQ(Positions(MobileSource), "1150|1150");
}

TEST_F(CallInTest, AnEmptyListIsOneRequestAndOneLine) {
    // Start positions 7 and 8 must be sent as they are, as "lastDwlId".
    Serve({}, {}, "7", "8");
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    EXPECT_EQ(FHost.Lines,
              QStringList({"log: " + Text(LandLineSource.Checking),
                           "log: No Land Line Call In Data Found",
                           "log: " + Text(MobileSource.Checking), "log: No RCheckIn Data Found"}));
    EXPECT_EQ(RequestedLastIds(LandLineSource), QStringList({"7"}));
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList({"8"}));
    // An empty answer leaves the stored position where it was.
    EXPECT_EQ(Positions(LandLineSource), "7|7");
}

TEST_F(CallInTest, ADownloadFailureIsLoggedWithTheCyclesPrefix) {
    Serve(Items(LandLineSource, {{1}}), Items(MobileSource, {{2}}));
    // The "lists" target fails both list requests with the same message and details.
    ASSERT_TRUE(FSim->AddFault({{"target", "lists"},
                                {"kind", "httpError"},
                                {"message", "Service down"},
                                {"details", "maintenance"}}));
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    // The two cycles report differently: only the mobile line appends ",Details:" and the details.
    EXPECT_EQ(
        FHost.Lines,
        QStringList({"fail: Fail to download Land Line Call In data: Service down",
                     "fail: Fail to download RCheckin data: Service down,Details:maintenance"}));
    EXPECT_EQ(Rows().size(), 0);
    EXPECT_EQ(Positions(LandLineSource), "0|0");
}

// A bad page ends its own list's cycle with one line; the other list is still asked and its
// records written in the same pass, whichever list's page is bad.
TEST_F(CallInTest, ABadPageEndsOnlyItsOwnListsCycle) {
    const struct {
        const char* What;
        QJsonValue Result;
        const char* Why;
    } cases[] = {
        {"not JSON", "<html>busy</html>", "The data downloaded is not JSON"},
        {"no totalCount", QJsonObject{{"items", QJsonArray{}}},
         "\"null\" is not a valid totalCount"},
        {"totalCount beyond 32 bits",
         QJsonObject{{"totalCount", 5000000000.0}, {"items", QJsonArray()}},
         "\"5000000000\" is not a valid totalCount"},
        {"totalCount not a number", QJsonObject{{"totalCount", "many"}, {"items", QJsonArray()}},
         "\"many\" is not a valid totalCount"},
        {"no items", QJsonObject{{"totalCount", 3}}, "The data downloaded has no \"items\" list"},
        {"items not a list", QJsonObject{{"totalCount", 3}, {"items", "1,2,3"}},
         "The data downloaded has no \"items\" list"},
        {"result missing", QJsonValue(QJsonValue::Undefined), "The data downloaded is not JSON"},
    };
    // Served once. Each case instead resets the simulator, the host and both positions to 0, so
    // every case starts alike.
    Serve(Items(LandLineSource, {{7, 101}}), Items(MobileSource, {{8, 102}}));
    for (const CycleSource* bad : BothSources) {
        const CycleSource& good = bad->IsLandLine ? MobileSource : LandLineSource;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(bad->Name) + ": " + c.What);
            ASSERT_TRUE(FSim->Reset());
            FHost.Reset();
            SetPosition(LandLineSource, "0");
            SetPosition(MobileSource, "0");
            QJsonObject body{{"success", true}};
            // "result missing" leaves the member out entirely and expects the same message as a
            // non-JSON page.
            if (!c.Result.isUndefined())
                body.insert("result", c.Result);
            // No "times", so every request of the bad list gets this reply, while the other list
            // is served normally.
            ASSERT_TRUE(
                FSim->AddFault({{"target", bad->FaultTarget},
                                {"kind", "reply"},
                                {"body", QString::fromUtf8(QJsonDocument(body).toJson())}}));

            ProcessLandLineCallInMainLine(FHost);
            ProcessRCheckInDataMainLine(FHost);

            const QStringList fails = FHost.Of("fail");
            // Exactly one fail line: the bad list ends after its first page, and the good list
            // adds none.
            ASSERT_EQ(fails.size(), 1) << fails.join('\n').toStdString();
            EXPECT_TRUE(
                fails[0].startsWith("Exception Error in ProcessCallMainLine : " + Text(c.Why)))
                << fails[0].toStdString();
            // The good list is asked once, from 0, and reaches its single record: position 7 or 8,
            // employee 101 or 102.
            EXPECT_EQ(RequestedLastIds(good), QStringList({"0"}));
            EXPECT_EQ(Positions(good), good.IsLandLine ? "7|7" : "8|8");
            EXPECT_EQ(Positions(*bad), "0|0");
            EXPECT_EQ(RowValues("EmpId"), QStringList({good.IsLandLine ? "101" : "102"}));
            ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
        }
    }
}

// Records that no row of the table can hold, whatever the service sends: each is logged as a
// record that cannot be converted and counted as failed, the records behind it are written,
// and no position ever holds what the service did not send as an id.
TEST_F(CallInTest, HostileRecordsAreSkippedAndTheRestWritten) {
    WriteProductSettings(Product(), 2); // dispatch zone one hour ahead of UTC
    // The id text holds line breaks and an ini section line. It is expected to be refused as a
    // record id, so the stored positions only ever hold the ids of written records.
    const QString badId = QStringLiteral("5\r\n[MIRNWebHandler]\r\nLastLandLineCallId=0");
    // Per record: a zone-less time that passes 9999 once moved an hour ahead; an 1850 UTC time; an
    // employee id with a NUL inside; a time with a NUL (length 20 keeps it); the multi-line id; a
    // zone-less year 1013.
    const QList<TestRecord> records = {
        {1, 101, "9999-12-31T23:30:00"},
        {2, 101, "1850-06-01T12:00:00Z"},
        {3, QString::fromUtf8("101\0 not a number", 18)},
        {4, 102,
         QString::fromUtf8("20\0"
                           "6-01-15T13:03:05Z",
                           20)},
        {badId, 101},
        {6, 102, "1013-01-15T15:09:02"},
    };
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        FHost.Reset();
        ServeOnly(*source, records);
        QStringList stored;
        FHost.OnPump = [&] { stored << Positions(*source); };

        source->Run(FHost);
        stored << Positions(*source);

        const QJsonArray items = Items(*source, records);
        const QString convert = source->IsLandLine
                                    ? "Cannot convert the Call In record downloaded (%1). "
                                      "Proceeding to next Call In record.\r\n"
                                    : "Cannot convert the RCheckin record downloaded (%1). "
                                      "Proceeding to next RCheckin record.\r\n";
        const auto failed = [&](int idx, const QString& why) {
            return convert.arg(why) + source->Describe(items[idx].toObject());
        };
        EXPECT_EQ(
            FHost.Of("fail"),
            QStringList({failed(0, "its date in the dispatch time zone is outside "
                                   "0001-01-01 to 9999-12-31"),
                         failed(3, "\"" + records[3].Time + "\" is not a valid date and time"),
                         failed(4, "\"" + badId + "\" is not a valid record id")}));
        // An employee id with a NUL is no employee of the product: skipped, not taken as 101.
        EXPECT_EQ(FHost.Of("warn"),
                  QStringList({Text(source->Skipped) + records[2].EmpId.toString() +
                               "] not found in QIV Emp Table\r\n" +
                               source->Describe(items[2].toObject())}));
        EXPECT_EQ(FHost.Of("critical"), QStringList());
        // Five calls, not six: the employee with a NUL is skipped, not counted. Records 2 and 6
        // succeed, and records 1, 4 and 5 fail.
        EXPECT_EQ(FHost.Of("stats"), QStringList({"5/2/3"}));
        stored.removeDuplicates();
        // Failed records do not move the position: 0 stays through record 1, and 3 stays through
        // records 4 and 5. The skipped record 3 does move it, and record 6 jumps it to 6.
        EXPECT_EQ(stored, QStringList({"0|0", "2|2", "3|3", "6|6"}));
        const QList<QMap<QString, QString>> rows = Rows();
        ASSERT_EQ(rows.size(), 2);
        // 12:00 UTC in a zone one hour ahead is stored as 13:00.
        EXPECT_EQ(rows[0]["LocalCalledInDate"] + " " + rows[0]["LocalCalledInTime"],
                  "1850-06-01 13:00:00");
        // A zone-less time is also shifted by the hour: 15:09:02 gives 16:09, and the seconds are
        // dropped.
        EXPECT_EQ(rows[1]["LocalCalledInDate"] + " " + rows[1]["LocalCalledInTime"],
                  "1013-01-15 16:09:00"); // the row keeps hours and minutes
        ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
    }
}

// An id beyond 64 bits reaches the reading rounded: the record cannot be read, and the
// position never takes the rounded number; an id with a fraction is kept as sent.
TEST_F(CallInTest, AnIdThatCannotBeKeptExactlyMakesTheRecordUnreadable) {
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        FHost.Reset();
        Serve({}, {});
        const QJsonArray items = Items(*source, {{"@big", 101}, {"@frac", 102}});
        QJsonObject page{{"totalCount", 2}, {"items", items}};
        QString body = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"success", true}, {"result", page}}).toJson());
        // Placeholders are swapped in the raw text so the reply carries the exact 30 digits and
        // 102.5. Built as QJsonValues, these would be written out in a different form.
        body.replace("\"@big\"", "123456789012345678901234567890").replace("\"@frac\"", "102.5");
        ASSERT_TRUE(FSim->AddFault(
            {{"target", source->FaultTarget}, {"kind", "reply"}, {"body", body}, {"times", 1}}));

        source->Run(FHost);

        // Only the oversized id makes its record unreadable. The fractional id's record is
        // written.
        EXPECT_EQ(FHost.Of("fail"), QStringList({Text(source->CannotAnalyze)}));
        // The fraction is stored as the digits sent, "102.5", not rounded to an integer.
        EXPECT_EQ(Positions(*source), "102.5|102.5");
        EXPECT_EQ(RowValues(source->IsLandLine ? "MirnLandLineCallInId" : "MirnGpsPatrolLogId"),
                  QStringList({"102.5"}));
        ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
    }
}

// A record whose time or employee id cannot be converted is logged and counted as failed; the
// records behind it are stored, and with them the position.
TEST_F(CallInTest, ARecordThatCannotBeConvertedDoesNotHoldUpTheRest) {
    // Employee -1 exists here, so the "x3" record must fail as a non-numeric id rather than be
    // written under -1.
    ImportRows(Product(), "EmployeeMaster", "EmpID,FirstName,LastName\n-1,No,Body\n");
    for (const CycleSource* source : BothSources) {
        SCOPED_TRACE(source->Name);
        FHost.Reset();
        // February 30 and "yesterday" are refused as times. "x3" is refused as an employee id.
        // Only record 4 is written.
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
        // All four records count as calls: three conversion failures and one success.
        EXPECT_EQ(FHost.Of("stats"), QStringList({"4/1/3"}));
        stored.removeDuplicates();
        // The three failures leave the position at 0. Record 4 then stores 4, passing over them.
        EXPECT_EQ(stored, QStringList({"0|0", "4|4"}));
        EXPECT_EQ(RowValues("EmpId"), QStringList({"103"}));

        // The next pass starts behind the last record.
        FHost.Reset();
        source->Run(FHost);
        // The second pass asks from 4, finds nothing, and logs only the one "Data Found" line.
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
        // Starting from 40, the request must be "lastDwlId" 40, and the position must still read
        // 40 at the end.
        Serve({}, {}, "40", "40");
        const QJsonArray unreadable{QJsonValue::Null, QJsonValue::Null};
        // With no "times", every request gets the same two null items, while totalCount 150 says
        // more records remain.
        ASSERT_TRUE(
            FSim->AddFault(PageFault(*source, {{"totalCount", 150}, {"items", unreadable}})));
        // A safety net: more than three stats lines means the page is being repeated, and the
        // cancel ends the run instead of looping.
        FHost.OnPump = [&] { // a cycle that repeats the page is cut short
            if (FHost.Of("stats").size() > 3)
                FHost.CancelRequested = true;
        };

        source->Run(FHost);

        const QString what = source->IsLandLine ? "Land Line Call In" : "RCheckin";
        // Each null item gives one CannotAnalyze line, then one line ends the cycle with no second
        // request.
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
    // The pump runs before each record, so the cancel set after the second success stops the third
    // record before it starts.
    FHost.OnPump = [&] {
        if (FHost.Of("log").filter("successfully processed").size() == 2)
            FHost.CancelRequested = true;
    };
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2"}));
    EXPECT_EQ(Positions(LandLineSource), "2|2");
    EXPECT_EQ(FHost.Of("stats"), QStringList({"2/2/0"}));
    // CancelRequested stays set across both calls, so the mobile cycle makes no request at all.
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList()) << "no request after a cancel";
}

TEST_F(CallInTest, ThePositionGoesIntoTheProductFileOnlyWhereItExists) {
    ServeOnly(MobileSource, {{5, 101}});
    // With the product's settings file gone, only the last-used-data file can take the position.
    ASSERT_TRUE(QFile::remove(CompanySysIniFileName()));
    ProcessRCheckInDataMainLine(FHost);
    // The cycle must not create the product file just to store the position.
    EXPECT_FALSE(QFile::exists(CompanySysIniFileName()));
    EXPECT_EQ(LastUsedPosition("LastGpsPatrolId"), "5");
}
