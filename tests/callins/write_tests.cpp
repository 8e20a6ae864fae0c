// The local row write: what a downloaded record becomes in LocalJEXMaster.
#include "callins_fixture.h"
#include "row_values.h"

#include "callins/callins.h"
#include "data/UJexCtyp.h"
#include "time/tdatetime.h"

#include <QJsonArray>

namespace {

// The values every row starts with, stamped at the injected clock's moment.
Row StartingValues() {
    return With(::StartingValues(QStringLiteral("2026-01-15")),
                {{"ActivityTime", "10:00:00"}, {"ChangedTime", "10:00:00"}});
}

} // namespace

TEST_F(CallInTest, EachSourceWritesItsRowFieldByField) {
    // The names are the web service's, not the product table's (Ann Archer).
    QJsonObject landLine = LandLineItem({7, 101, "2026-01-15T13:03:59.123Z", 10, "Annie", "Web"});
    QJsonObject mobile = MobileItem({9, 102, "2026-07-04T02:30:00Z", 60, "Bob", "Baker"});
    mobile.insert("address", "1234567890 Long Street Name That Goes On, Springfield IL");
    mobile.insert("latitude", "40.712800");
    mobile.insert("longitude", "-74.006000");
    Serve(QJsonArray{landLine}, QJsonArray{mobile});

    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);

    const QList<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2) << FHost.Lines.join('\n').toStdString();
    const Row expectedLandLine =
        With(StartingValues(),
             {{"JexId", "1"},
              {"EmpId", "101"},
              {"EmpFirstName", "Annie"},
              {"EmpLastName", "Web"},
              // 13:03:59 UTC is 08:03 in the dispatch zone (EST); the seconds are dropped.
              {"LocalCalledInDate", "2026-01-15"},
              {"LocalCalledInTime", "08:03:00"},
              {"ActualCalledInDate", "2026-01-15"},
              {"ActualCalledInTime", "08:03:00"},
              {"CallType", "1"},
              {"CallerID", "+15550107"},
              {"Comments", ""},
              {"Latitude", ""},
              {"Longitude", ""},
              {"MirnGpsPatrolLogId", ""},
              {"MirnLandLineCallInId", "7"}});
    const Row expectedMobile =
        With(StartingValues(), {{"JexId", "2"},
                                {"EmpId", "102"},
                                {"EmpFirstName", "Bob"},
                                {"EmpLastName", "Baker"},
                                // Summer time (EDT): 02:30 UTC is the evening before.
                                {"LocalCalledInDate", "2026-07-03"},
                                {"LocalCalledInTime", "22:30:00"},
                                {"ActualCalledInDate", "2026-07-03"},
                                {"ActualCalledInTime", "22:30:00"},
                                {"CallType", "6"},
                                {"CallerID", "dev-9"},
                                {"Comments", "1234567890 Long Street Name That Goes On, Springfi"},
                                {"Latitude", "40.712800"},
                                {"Longitude", "-74.006000"},
                                {"MirnGpsPatrolLogId", "9"},
                                {"MirnLandLineCallInId", ""}});
    EXPECT_EQ(rows[0], expectedLandLine);
    EXPECT_EQ(rows[1], expectedMobile);
    EXPECT_EQ(FHost.Callers, QStringList({"Web, Annie", "Baker, Bob"}));
}

TEST_F(CallInTest, TheRecordTimeAndEventCodeGiveTheCallDateTimeAndType) {
    const struct {
        QJsonValue Id;
        const char* Time;
        QJsonValue EventType;
        const char* Date;      // in the dispatch zone
        const char* TimeOfDay; // in the dispatch zone
        int CallType;
        const char* StoredId;
    } cases[] = {
        {1, "2024-03-05T07:08:59.123Z", 20, "2024-03-05", "02:08:00", tjctCheckOut, "1"},
        {2, "2026-01-16T03:30:00Z", 130, "2026-01-15", "22:30:00", tjctSiteLunchCheckOut, "2"},
        {3, "2026-07-01T23:59:00Z", 90, "2026-07-01", "19:59:00", tjctScratchPadTag, "3"},
        {4, "2026-01-15 12:34:56", 60, "2026-01-15", "07:34:00", tjctMobilePatrol, "4"},
        {5, "2026-01-15T12:00:00Z", 15, "2026-01-15", "07:00:00", tjctUnknown, "5"},
        {6, "2026-01-15T12:00:00Z", "x", "2026-01-15", "07:00:00", tjctUnknown, "6"},
        {7, "2026-01-15T12:00:00Z", 140, "2026-01-15", "07:00:00", tjctUnknown, "7"},
        // A web service id longer than the field keeps its first ten characters.
        {"LL-123456789012", "2026-01-15T12:00:00Z", 50, "2026-01-15", "07:00:00", tjctIncident,
         "LL-1234567"},
    };
    QList<TestRecord> records;
    for (const auto& c : cases)
        records.append({c.Id, 101, QString::fromLatin1(c.Time), c.EventType});
    ServeOnly(LandLineSource, records);

    ProcessLandLineCallInMainLine(FHost);

    const QList<Row> rows = Rows();
    ASSERT_EQ(rows.size(), std::size(cases)) << FHost.Lines.join('\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Time);
        const Row& row = rows[qsizetype(i)];
        EXPECT_EQ(row["LocalCalledInDate"], cases[i].Date);
        EXPECT_EQ(row["ActualCalledInDate"], cases[i].Date);
        EXPECT_EQ(row["LocalCalledInTime"], cases[i].TimeOfDay);
        EXPECT_EQ(row["ActualCalledInTime"], cases[i].TimeOfDay);
        EXPECT_EQ(row["CallType"], QString::number(cases[i].CallType));
        EXPECT_EQ(row["MirnLandLineCallInId"], cases[i].StoredId);
    }
}

TEST(EnCodeDateAndT, ReadsThePiecesAtTheirPlacesAndRefusesWhatIsNoDateTime) {
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, 0));
    };
    EXPECT_DOUBLE_EQ(EnCodeDateAndT("2024-03-05T07:08:59.123Z"), at(2024, 3, 5, 7, 8, 59));
    EXPECT_DOUBLE_EQ(EnCodeDateAndT("2024/03/05 07:08:59"), at(2024, 3, 5, 7, 8, 59));
    EXPECT_DOUBLE_EQ(EnCodeDateAndT("2024-02-29T23:59:59+05:00"), at(2024, 2, 29, 23, 59, 59));
    for (const char* bad : {"2023-02-29T10:00:00", "2024-03-05T24:00:00", "2024-13-05T10:00:00",
                            "2024-03-05T10:60:00", "2024-03-05T10:00", "", "null",
                            "abcd-03-05T10:00:00", "0000-01-01T00:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(EnCodeDateAndT(QString::fromLatin1(bad)), ECallInConvertError);
    }
}

// An earlier run may have been ended after the row was posted but before the position was
// stored: the record comes again and must not become a second row.
TEST_F(CallInTest, ARecordAlreadyStoredIsNotWrittenAgain) {
    // The same id, employee, time and type in both lists: two sources, two rows.
    const QList<TestRecord> records{{1, 101}, {2, 102}};
    Serve(Items(LandLineSource, records), Items(MobileSource, records));
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);
    ASSERT_EQ(Rows().size(), 4) << FHost.Lines.join('\n').toStdString();

    for (const CycleSource* source : BothSources)
        SetPosition(*source, QStringLiteral("0"));
    FHost.Reset();
    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);

    EXPECT_EQ(RowValues("JexId"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(
        FHost.Of("log").filter("already stored"),
        QStringList({"Record already stored in JexMstL (JexId 1); it is not written again.",
                     "Record already stored in JexMstL (JexId 2); it is not written again.",
                     "Record already stored in JexMstL (JexId 3); it is not written again.",
                     "Record already stored in JexMstL (JexId 4); it is not written again."}));
    EXPECT_EQ(FHost.TotalCallsSuccededCounter, 4) << "counted as written";
    EXPECT_EQ(Positions(LandLineSource), "2|2");
    EXPECT_EQ(Positions(MobileSource), "2|2");
}

// The row's id column holds 10 characters: two records whose ids share them, for the same
// employee, minute and call type, are still two records, and each is stored exactly once
// however often its position is lost.
TEST_F(CallInTest, RecordsAreKnownByTheirWholeIdNotByTheCutOneInTheRow) {
    const QList<TestRecord> records{{12345678901LL, 101, "2026-01-15T10:00:05Z"},
                                    {12345678902LL, 101, "2026-01-15T10:00:40Z"}};
    Serve(Items(LandLineSource, records), Items(MobileSource, records));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ProcessLandLineCallInMainLine(FHost);
        ProcessRCheckInDataMainLine(FHost);
        EXPECT_EQ(RowValues("JexId"), QStringList({"1", "2", "3", "4"}))
            << FHost.Lines.join('\n').toStdString();
        EXPECT_EQ(Positions(LandLineSource), "12345678902|12345678902");
        EXPECT_EQ(Positions(MobileSource), "12345678902|12345678902");
        // The next run has lost both positions (a power cut, say).
        for (const CycleSource* source : BothSources)
            SetPosition(*source, QStringLiteral("0"));
        FHost.Reset();
    }
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1234567890", "1234567890", "", ""}));
    EXPECT_EQ(RowValues("MirnGpsPatrolLogId"), QStringList({"", "", "1234567890", "1234567890"}));
}

// A table file of the previous release: no sources kept, a rollback journal. Its rows keep
// their place, and the ids they hold (cut to 10 characters) still keep their records from
// being stored again, while another record with the same cut id is stored.
TEST_F(CallInTest, ATableFileOfThePreviousReleaseKeepsItsRowsAndLearnsTheirSources) {
    ExecOnJexMstL("DROP TABLE LocalJEXMasterSource");
    ExecOnJexMstL("INSERT INTO LocalJEXMaster (EmpId, ActualCalledInDate, ActualCalledInTime, "
                  "CallType, MirnLandLineCallInId) VALUES (101, '2026-01-15', '08:00:00', 1, "
                  "'1234567890')");
    ExecOnJexMstL("PRAGMA journal_mode=DELETE");
    // The first was stored by the old release (15:00 UTC is 08:00 at the dispatch zone) and
    // comes again; the second shares its cut id but is another call.
    const QList<TestRecord> records{{12345678901LL, 101, "2026-01-15T13:00:05Z"},
                                    {12345678902LL, 101, "2026-01-15T13:07:40Z"}};
    ServeOnly(LandLineSource, records);
    ProcessLandLineCallInMainLine(FHost);

    EXPECT_EQ(RowValues("JexId"), QStringList({"1", "2"})) << FHost.Lines.join('\n').toStdString();
    EXPECT_EQ(RowValues("ActualCalledInTime"), QStringList({"08:00:00", "08:07:00"}));
    EXPECT_EQ(
        FHost.Of("log").filter("already stored"),
        QStringList({"Record already stored in JexMstL (JexId 1); it is not written again."}));
    EXPECT_EQ(FHost.TotalCallsSuccededCounter, 2);
}

TEST_F(CallInTest, AbortsAroundThePost) {
    const struct {
        const char* What;
        std::function<void()> Arm;
        QStringList Rows;
        int Succeeded;
        const char* Position;
    } cases[] = {
        // Seen just after the post: the row is there, so it counts and its position is stored.
        {"after the post",
         [this] { FDm.JexMstL->BeforePost = [this](TtbTable&) { FHost.Aborted = true; }; },
         {"1"},
         1,
         "1|1"},
        // Seen with the row filled, before the post: nothing is written.
        {"before the post",
         [this] {
             FHost.OnPump = [this] {
                 if (FDm.JexMstL->State() == TtbDataSetState::dsInsert)
                     FHost.Aborted = true;
             };
         },
         {},
         0,
         "0|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        FHost.Reset();
        ExecOnJexMstL("DELETE FROM LocalJEXMaster; DELETE FROM LocalJEXMasterSource");
        ServeOnly(LandLineSource, {{1, 101}, {2, 102}});
        c.Arm();
        ProcessLandLineCallInMainLine(FHost);
        FDm.JexMstL->BeforePost = nullptr;
        FHost.OnPump = nullptr;

        EXPECT_EQ(RowValues("MirnLandLineCallInId"), c.Rows);
        EXPECT_EQ(FHost.TotalCallsCounter, 1) << "the cycle ends at the abort";
        EXPECT_EQ(FHost.TotalCallsSuccededCounter, c.Succeeded);
        EXPECT_EQ(Positions(LandLineSource), c.Position);
        EXPECT_EQ(FDm.JexMstL->State(), TtbDataSetState::dsBrowse);

        // The next pass takes up the records behind the position, each exactly once.
        FHost.Aborted = false;
        ProcessLandLineCallInMainLine(FHost);
        EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2"}));
    }
}

TEST_F(CallInTest, ARowThatCannotBePostedIsACriticalErrorThatStopsBothCycles) {
    Serve(Items(LandLineSource, {{1, 101}, {2, 102}, {3, 103}}), Items(MobileSource, {{11, 101}}));
    ExecOnJexMstL("CREATE TRIGGER refuse BEFORE INSERT ON LocalJEXMaster WHEN NEW.EmpId = 102 "
                  "BEGIN SELECT RAISE(ABORT, 'the disk refuses the row'); END");

    ProcessLandLineCallInMainLine(FHost);
    ProcessRCheckInDataMainLine(FHost);

    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1"}));
    ASSERT_EQ(FHost.Of("fail").size(), 1) << FHost.Lines.join('\n').toStdString();
    EXPECT_TRUE(FHost.Of("fail")[0].startsWith("Exception Error in WriteToJexMstL : "));
    EXPECT_TRUE(FHost.Of("fail")[0].contains("the disk refuses the row"));
    EXPECT_EQ(FHost.Of("critical"), QStringList({"Posting to JexMstL Database"}));
    EXPECT_EQ(FHost.TotalCallsCounter, 2);
    EXPECT_EQ(FHost.TotalCallsSuccededCounter, 1);
    EXPECT_EQ(Positions(LandLineSource), "1|1") << "the refused record comes again";
    EXPECT_EQ(RequestedLastIds(MobileSource), QStringList()) << "the mobile cycle stopped";
    EXPECT_EQ(FDm.JexMstL->State(), TtbDataSetState::dsBrowse);

    // Once the table takes rows again, the next pass stores the rest, the refused row once.
    ExecOnJexMstL("DROP TRIGGER refuse");
    FHost.Reset();
    ProcessLandLineCallInMainLine(FHost);
    EXPECT_EQ(RowValues("MirnLandLineCallInId"), QStringList({"1", "2", "3"}));
}
