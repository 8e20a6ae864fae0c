// Tests of the table layer over SQLite files.
#include "data_test_support.h"
#include "tables_fixture.h"
#include "temp_folder.h"

#include "data/sqlitefile.h"
#include "data/tbtables.h"
#include "data/tbtool.h"
#include "time/tdatetime.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <optional>

namespace {

// One folder with the four tables; the local ones are opened by path.
class TableTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from a new temporary folder holding the
    // handler's table files. Both folder arguments get the same path, so the local and the shared
    // tables share one folder. The fixture's table is only pointed at LocalJEXMaster here; each
    // test opens it, directly or through PostRow.
    TableTest() {
        CreateHandlerTables(FTemp.Path(), FTemp.Path());
        FJexMstL.SetDatabaseName(FTemp.Path());
        FJexMstL.SetTableName(QStringLiteral("LocalJEXMaster"));
    }

    // Joins a Latin-1 file name to the temporary folder, for the direct SQLite checks that go
    // round the table layer.
    QString File(const char* name) const { return FTemp.FilePath(QString::fromLatin1(name)); }
    // LocalJEXMaster is stored in JexMstL.dat, as the first test's cases show.
    QString MasterFile() const { return File("JexMstL.dat"); }
    // Looks a field up on the fixture's table. The lookup ignores letter case, so the column names
    // may be written in any case.
    TtbField& Field(const char* name) { return FJexMstL.FieldByName(QString::fromLatin1(name)); }

    // Posts one row with the fields set by fill; returns its JexId.
    qint64 PostRow(const std::function<void()>& fill) {
        // Several tests call PostRow twice in a row without Close, so they expect Open on an
        // already open table to succeed.
        FJexMstL.Open();
        FJexMstL.Insert();
        fill();
        FJexMstL.Post();
        // Read after Post, JexId holds the number the engine gave the new row: 1 for the first row
        // in a fresh file, 2 for the next.
        return Field("JexId").AsInteger();
    }

    // Members are destroyed in reverse order, so the table goes before the folder object.
    TempFolder FTemp;
    // Has no Qt owner, so it lives and dies with the fixture.
    TtbTable FJexMstL{nullptr};
};

// The expected result of TableColumns for JexMstL.dat: each column as "name TYPE", in stored
// order, joined by '|'.
const char* const LocalJexMasterColumns =
    "JexId INTEGER|Status TEXT|ProcessedType TEXT|OriginalProcessType TEXT|"
    "AutoProcessResult INTEGER|ActivityState TEXT|ActivityDate TEXT|ActivityTime TEXT|"
    "ClnId INTEGER|SitID INTEGER|SiteCode TEXT|PstId INTEGER|PostNo INTEGER|EmpId INTEGER|"
    "EmpFirstName TEXT|EmpLastName TEXT|LocalCalledInDate TEXT|LocalCalledInTime TEXT|"
    "ActualCalledInDate TEXT|ActualCalledInTime TEXT|CallType INTEGER|CallerID TEXT|"
    "Comments TEXT|SchId INTEGER|SchDate TEXT|TznMatchLevel INTEGER|TznId INTEGER|"
    "BrnId INTEGER|CompanyId INTEGER|CallInCodeId INTEGER|JEXActyHandlerID TEXT|"
    "JEXCallHandlerID TEXT|MessageAttached TEXT|MessageRead TEXT|MessageReadBy TEXT|"
    "MessageReadDt TEXT|MessageReadTime TEXT|AttachedMessageId TEXT|ChangedBy TEXT|"
    "ChangedDt TEXT|ChangedTime TEXT|Latitude TEXT|Longitude TEXT|MirnGpsPatrolLogId TEXT|"
    "MirnLandLineCallInId TEXT";

TEST_F(TableTest, EachTableFileHoldsItsColumnsInOrderAndItsIndexes) {
    const struct {
        const char* Table;
        const char* File;
        const char* Columns;
        const char* Indexes;
    } cases[] = {
        {"LocalJEXMaster", "JexMstL.dat", LocalJexMasterColumns,
         " 5 - EmpId+ActualCalledInDate+ActualCalledInTime: "
         "EmpId+ActualCalledInDate+ActualCalledInTime|"
         " 7 - ActivityState+ActivityDate+ActivityTime: ActivityState+ActivityDate+ActivityTime|"
         " 8 - MirnLandLineCallInId+EmpId+ActualCalledInDate+ActualCalledInTime+CallType: "
         "MirnLandLineCallInId+EmpId+ActualCalledInDate+ActualCalledInTime+CallType|"
         " 9 - MirnGpsPatrolLogId+EmpId+ActualCalledInDate+ActualCalledInTime+CallType: "
         "MirnGpsPatrolLogId+EmpId+ActualCalledInDate+ActualCalledInTime+CallType"},
        {"LocalEmployeeMaster", "JexEmpL.dat",
         "EmpID INTEGER|FirstName TEXT|LastName TEXT|JexPassword INTEGER|ChangedBy TEXT|"
         "ChangedDt TEXT|ChangedTime TEXT",
         " 0 - EmpID: EmpID"},
        // The calculated NeedUpdate and the looked-up TznId are not stored.
        {"EmployeeMaster", "EmpMast.dat",
         "EmpID INTEGER|FirstName TEXT|MiddleInitial TEXT|LastName TEXT|Address1 TEXT|"
         "Address2 TEXT|CtyId INTEGER|State TEXT|Zip TEXT|PhoneNo TEXT|JexPassword INTEGER|"
         "Status TEXT|ChangedBy TEXT|ChangedDt TEXT|ChangedTime TEXT|City TEXT|BrnId INTEGER",
         " 0 - EmpID: EmpID"},
        {"TimeZoneMaster", "TznMast.dat",
         "TznID INTEGER|TznCode TEXT|Description TEXT|GmtOffsetSign TEXT|GmtOffset TEXT|"
         "DayLightSaving TEXT",
         " 0 - TznID: TznID"},
    };
    // SCOPED_TRACE puts the table name into any failure message, since all four cases run in one
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        const QString file = File(c.File);
        const QString table = QString::fromLatin1(c.Table);
        // Joining with '|' makes both the column order and the declared types part of the
        // comparison.
        EXPECT_EQ(TableColumns(file, table).join(u'|'), QString::fromLatin1(c.Columns));
        // Each index prints as its name, ": ", then its key columns. Names such as " 5 - EmpId+…"
        // begin with a space and a number, and later tests pass them to SetIndexName exactly as
        // written here.
        EXPECT_EQ(TableIndexes(file, table).join(u'|'), QString::fromLatin1(c.Indexes));
    }
    // The row number is the engine's: an auto-increment primary key.
    ExecSql(MasterFile(), QStringLiteral("INSERT INTO LocalJEXMaster (EmpId) VALUES (1)"));
    // SQLite keeps a sqlite_sequence row only for an AUTOINCREMENT key, so a seq of 1 after one
    // raw insert proves the engine numbers the rows.
    EXPECT_EQ(Stored(MasterFile(), QStringLiteral("sqlite_sequence"), QStringLiteral("seq")).Value,
              1);
}

TEST_F(TableTest, FieldNamesAreFoundWhateverTheirLetterCase) {
    const qint64 id = PostRow([&] {
        Field("latitude").SetAsString(QStringLiteral("43.6532"));
        Field("LONGITUDE").SetAsString(QStringLiteral("-79.3832"));
    });
    // The stored column keeps its declared spelling, whatever case the caller used for the field
    // name.
    EXPECT_EQ(Stored(MasterFile(), "LocalJEXMaster", "Latitude", id).Value, "43.6532");
    EXPECT_EQ(Stored(MasterFile(), "LocalJEXMaster", "Longitude", id).Value, "-79.3832");
    EXPECT_EQ(Field("lAtItUdE").AsString(), "43.6532");
    // Every spelling resolves to the same field object, not to a copy.
    EXPECT_EQ(&Field("latitude"), &Field("Latitude"));
    // A name given as characters is remembered by where they are, but read again: a buffer
    // written over with another name finds the other field.
    char name[] = "Latitude\0";
    // The buffer has 10 bytes: eight letters, the explicit \0 and the literal's own terminator.
    TtbField& latitude = FJexMstL.FieldByName(name);
    EXPECT_EQ(&latitude, &Field("latitude"));
    // "longitude" and its terminator take 10 bytes, so memcpy fills the whole buffer. The buffer
    // keeps its address but now holds a different name.
    std::memcpy(name, "longitude", sizeof name);
    // Finding Longitude here shows the lookup reads the characters again, not a result remembered
    // for that buffer address.
    EXPECT_EQ(&FJexMstL.FieldByName(name), &Field("Longitude"));
    // The char-pointer form and the string-literal form reach the same field.
    EXPECT_EQ(&FJexMstL.FieldByName(name), &FJexMstL.FieldByName("Longitude"));
}

TEST_F(TableTest, TextsAreStoredAsSingleByteTextsCutToTheirWidth) {
    const struct {
        const char* Field;
        QString Value;
        StoredValue Expected;
    } cases[] = {
        {"Comments", QString(60, u'x'), {"text", QString(50, u'x')}},
        {"MirnLandLineCallInId", QStringLiteral("123456789012"), {"text", "1234567890"}},
        {"EmpFirstName", QStringLiteral("Zoë Łucja"), {"text", QStringLiteral("Zoë ?ucja")}},
        {"Status", QStringLiteral("CLOSED"), {"text", "C"}},
        {"SiteCode", QString(), {"null", QVariant()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        // Each case posts a new row and checks only that row, by its id.
        const qint64 id = PostRow([&] { Field(c.Field).SetAsString(c.Value); });
        const StoredValue stored = Stored(MasterFile(), "LocalJEXMaster", c.Field, id);
        // The storage type, as "text", "integer" or "null", is compared apart from the value. This
        // proves an empty string is stored as NULL, not as an empty text.
        EXPECT_EQ(stored.Type, c.Expected.Type);
        EXPECT_EQ(stored.Value, c.Expected.Value);
    }
}

TEST_F(TableTest, DatesTimesAndNumbersAreStoredInTheirForms) {
    // The 123 milliseconds are there to show that stored and read-back times stop at the second.
    const TDateTime moment = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 59, 123);
    // The day's last millisecond is stored as 23:59:59, so the milliseconds are cut off, not
    // rounded into the next day.
    const TDateTime lastMoment = EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 59, 999);
    const qint64 id = PostRow([&] {
        Field("ActualCalledInDate").SetAsDateTime(moment);
        Field("ActualCalledInTime").SetAsDateTime(moment);
        Field("LocalCalledInTime").SetAsDateTime(lastMoment);
        // Day count 0 is stored as the date 1899-12-30 in a date field and as 00:00:00 in a time
        // field.
        Field("SchDate").SetAsDateTime(0);
        Field("MessageReadTime").SetAsDateTime(0);
        Field("AutoProcessResult").SetAsInteger(1);
        // The spaces around "4711" are dropped and the number is stored as an integer.
        Field("EmpId").SetAsString(QStringLiteral("  4711 "));
    });
    const struct {
        const char* Field;
        StoredValue Expected;
    } cases[] = {
        {"ActualCalledInDate", {"text", "2024-03-05"}},
        {"ActualCalledInTime", {"text", "07:08:59"}},
        {"LocalCalledInTime", {"text", "23:59:59"}},
        {"SchDate", {"text", "1899-12-30"}},
        {"MessageReadTime", {"text", "00:00:00"}},
        {"AutoProcessResult", {"integer", 1}},
        {"EmpId", {"integer", 4711}},
        {"ActivityDate", {"null", QVariant()}},
        {"JexId", {"integer", id}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        const StoredValue stored = Stored(MasterFile(), "LocalJEXMaster", c.Field, id);
        EXPECT_EQ(stored.Type, c.Expected.Type);
        // Comparing as text lets a qint64 id and an int literal match whatever type the QVariant
        // holds.
        EXPECT_EQ(stored.Value.toString(), c.Expected.Value.toString());
    }
    // Read back as day counts, the time to the second.
    EXPECT_EQ(Field("ActualCalledInDate").AsDateTime(), EncodeDate(2024, 3, 5));
    // The 123 milliseconds are gone on reading back, as they were on storing.
    EXPECT_EQ(Field("ActualCalledInTime").AsDateTime(), EncodeTime(7, 8, 59, 0));
    // A NULL date reads back as day count 0, not as an error.
    EXPECT_EQ(Field("ActivityDate").AsDateTime(), 0);
}

TEST_F(TableTest, PostedRowsAreNumberedAndReadBackAfterReopening) {
    const qint64 first = PostRow([&] { Field("EmpId").SetAsInteger(101); });
    const qint64 second = PostRow([&] { Field("EmpId").SetAsInteger(102); });
    // The file is new for each test, so the numbering starts at 1.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    FJexMstL.Close();
    // The index is set while the table is closed; the next Open positions by it.
    FJexMstL.SetIndexName(QStringLiteral(" 5 - EmpId+ActualCalledInDate+ActualCalledInTime"));
    FJexMstL.Open();
    // 102 is matched against EmpId, the index's first key field.
    ASSERT_TRUE(FJexMstL.FindKey(102));
    EXPECT_EQ(Field("JexId").AsInteger(), 2);
}

TEST_F(TableTest, FindKeySearchesTheFirstFieldOfTheIndex) {
    ImportRows(FTemp.Path(), QStringLiteral("LocalJEXMaster"),
               "EmpId,ActualCalledInDate,CallerID\n"
               "7,2024-01-02,later\n7,2024-01-01,earlier\n8,2024-01-01,other\n");
    FJexMstL.SetIndexName(QStringLiteral(" 5 - EmpId+ActualCalledInDate+ActualCalledInTime"));
    FJexMstL.Open();
    // Both rows with EmpId 7 match. The index's second field, ActualCalledInDate, puts 2024-01-01
    // first, although that row was imported second.
    ASSERT_TRUE(FJexMstL.FindKey(7));
    EXPECT_EQ(Field("CallerID").AsString(), "earlier"); // the first in index order
    // A failed search leaves the current row unchanged.
    EXPECT_FALSE(FJexMstL.FindKey(9));
    EXPECT_EQ(Field("CallerID").AsString(), "earlier"); // the position stays

    // The time zone table is addressed by its key number alone.
    TtbTable zones(nullptr);
    zones.SetDatabaseName(FTemp.Path());
    zones.SetTableName(QStringLiteral("TimeZoneMaster"));
    // Here the index is named by its number alone, not by the " 0 - TznID" form.
    zones.SetIndexName(QStringLiteral("0"));
    zones.SetReadOnly(true);
    zones.Open();
    ASSERT_TRUE(zones.FindKey(2));
    EXPECT_EQ(zones.FieldByName(QStringLiteral("TznCode")).AsString(), "CET");
    // GmtOffset is a TEXT column, but it reads back as a time of day: one hour here.
    EXPECT_EQ(zones.FieldByName(QStringLiteral("GmtOffset")).AsDateTime(), EncodeTime(1, 0, 0, 0));
    EXPECT_FALSE(zones.FindKey(99));
    // A read-only table refuses Insert with the database error, not silently.
    EXPECT_THROW(zones.Insert(), EDatabaseError);
}

// Stored dates and times are read back whatever other programs wrote: a valid text as its
// day count, anything else refused.
TEST_F(TableTest, StoredDatesAndTimesAreReadBackOrRefused) {
    // The empty fill posts a row whose fields are all NULL, which the loop then overwrites from
    // outside.
    const qint64 id = PostRow([] {});
    // A second connection writes the texts directly, as another program would, bypassing the field
    // checks.
    tbsql::Connection other(MasterFile(), tbsql::OpenMode::ReadWrite);
    const struct {
        const char* Field;
        const char* Text;
        std::optional<TDateTime> Expected; // none: refused
    } cases[] = {
        {"SchDate", "0001-01-01", EncodeDate(1, 1, 1)},
        {"SchDate", "9999-12-31", EncodeDate(9999, 12, 31)},
        {"SchDate", "2024-02-29", EncodeDate(2024, 2, 29)},
        {"SchDate", "2023-02-29", std::nullopt},
        {"SchDate", "2024-1-05", std::nullopt},
        {"SchDate", "2024/01/05", std::nullopt},
        {"MessageReadTime", "23:59:59", EncodeTime(23, 59, 59, 0)},
        {"MessageReadTime", "24:00:00", std::nullopt},
        {"MessageReadTime", "12:60:00", std::nullopt},
        {"MessageReadTime", "1a:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Text);
        // The field name and the text go into the SQL unquoted; this is safe only because every
        // case value is a fixed literal.
        other.Exec(QStringLiteral("UPDATE LocalJEXMaster SET %1 = '%2' WHERE JexId = %3")
                       .arg(QLatin1String(c.Field), QLatin1String(c.Text))
                       .arg(id));
        // Without Refresh the table would return the row as it read it before (see the next test).
        FJexMstL.Refresh();
        if (!c.Expected)
            EXPECT_THROW(Field(c.Field).AsDateTime(), EDatabaseError);
        else
            EXPECT_EQ(Field(c.Field).AsDateTime(), *c.Expected);
    }
}

// The employee look-up refreshes before every search: the refreshed row is read as the file
// holds it at its next use, and a search in between makes its own row current.
TEST_F(TableTest, ARefreshedRowIsReadAsTheFileHoldsItWhenItIsNextUsed) {
    ImportRows(FTemp.Path(), QStringLiteral("LocalJEXMaster"),
               "EmpId,CallerID\n7,first\n8,second\n");
    FJexMstL.SetIndexName(QStringLiteral(" 5 - EmpId+ActualCalledInDate+ActualCalledInTime"));
    FJexMstL.Open();
    // Makes the row for employee 8 current before the file is changed beneath it.
    ASSERT_TRUE(FJexMstL.FindKey(8));
    tbsql::Connection other(MasterFile(), tbsql::OpenMode::ReadWrite);
    other.Exec(QStringLiteral("UPDATE LocalJEXMaster SET CallerID = 'changed' WHERE EmpId = 8"));
    // The outside update is not seen yet: the table still returns what it read when it found the
    // row.
    EXPECT_EQ(Field("CallerID").AsString(), "second");
    FJexMstL.Refresh();
    // After Refresh, the next read returns the text the other connection wrote.
    EXPECT_EQ(Field("CallerID").AsString(), "changed");

    FJexMstL.Refresh();
    // A search after Refresh makes its own row current, not the refreshed row.
    ASSERT_TRUE(FJexMstL.FindKey(7));
    EXPECT_EQ(Field("CallerID").AsString(), "first");

    // A refreshed row that is gone gives way to the first row, which Cancel returns to.
    ASSERT_TRUE(FJexMstL.FindKey(8));
    other.Exec(QStringLiteral("DELETE FROM LocalJEXMaster WHERE EmpId = 8"));
    // Refreshes a row that the other connection has just deleted.
    FJexMstL.Refresh();
    FJexMstL.Insert();
    FJexMstL.Cancel();
    // With the refreshed row gone, the table has moved to the first row, employee 7, and Cancel
    // returns there.
    EXPECT_EQ(Field("CallerID").AsString(), "first");
}

TEST_F(TableTest, LookupAndCalculatedFieldsStayEmpty) {
    TtbTable employees(nullptr);
    employees.SetDatabaseName(FTemp.Path());
    employees.SetTableName(QStringLiteral("EmployeeMaster"));
    employees.SetIndexName(QStringLiteral(" 0 - EmpID"));
    employees.Open();
    // Employee 102 is already in EmpMast.dat when the test starts; the test itself writes no
    // employee rows.
    ASSERT_TRUE(employees.FindKey(102));
    EXPECT_EQ(employees.FieldByName(QStringLiteral("LastName")).AsString(), "Baker");
    // A looked-up field reads as NULL.
    EXPECT_TRUE(employees.FieldByName(QStringLiteral("TznId")).IsNull());
    // A calculated field reads as false.
    EXPECT_FALSE(employees.FieldByName(QStringLiteral("NeedUpdate")).AsBoolean());
    // 19 = the 17 stored EmployeeMaster columns listed in the first test plus NeedUpdate and
    // TznId, which are not stored.
    EXPECT_EQ(employees.FieldCount(), 19);
}

TEST_F(TableTest, MissingFilesAndUnusableFoldersRaiseTheDatabaseError) {
    FTemp.Write(QStringLiteral("plain-file"), "x");
    // 4096 bytes of 'g' make a file that SQLite rejects as not a database.
    FTemp.Write(QStringLiteral("garbage/JexMstL.dat"), QByteArray(4096, 'g'));
    QDir().mkpath(FTemp.FilePath(QStringLiteral("empty")));
    QDir().mkpath(FTemp.FilePath(QStringLiteral("other")));
    // This file has a LocalJEXMaster table, but with only JexId and EmpId.
    ExecSql(FTemp.FilePath(QStringLiteral("other/JexMstL.dat")),
            QStringLiteral("CREATE TABLE LocalJEXMaster (JexId INTEGER PRIMARY KEY, EmpId)"));
    const struct {
        QString Folder;
        // The last two messages are matched only as parts of longer texts. Status is the first
        // column in the stored order that the "other" file lacks, since it has JexId and EmpId.
        QString Message;
    } cases[] = {
        {FTemp.FilePath(QStringLiteral("empty")),
         QStringLiteral("Table \"LocalJEXMaster\": the file \"%1/JexMstL.dat\" does not exist")
             .arg(FTemp.FilePath(QStringLiteral("empty")))},
        {FTemp.FilePath(QStringLiteral("nowhere")),
         QStringLiteral("Table \"LocalJEXMaster\": the folder \"%1\" does not exist")
             .arg(FTemp.FilePath(QStringLiteral("nowhere")))},
        {FTemp.FilePath(QStringLiteral("plain-file")),
         QStringLiteral("Table \"LocalJEXMaster\": \"%1\" is not a folder")
             .arg(FTemp.FilePath(QStringLiteral("plain-file")))},
        {QString(), QStringLiteral("Table \"LocalJEXMaster\": no folder is set")},
        {FTemp.FilePath(QStringLiteral("garbage")), QStringLiteral("not a database")},
        {FTemp.FilePath(QStringLiteral("other")), QStringLiteral("lacks the columns Status, ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        TtbTable table(nullptr);
        table.SetDatabaseName(c.Folder);
        table.SetTableName(QStringLiteral("LocalJEXMaster"));
        try {
            table.Open();
            // Reached only if Open did not throw; a case that opens counts as a failure.
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            // The full text from what() is printed when the expected part is not found.
            EXPECT_TRUE(e.Message().contains(c.Message)) << e.what();
        }
        // A failed Open must leave the table inactive, so that it can be set up and opened again.
        EXPECT_FALSE(table.Active());
    }
}

TEST_F(TableTest, ADatabaseWithAnUnusableFolderDoesNotConnect) {
    QObject owner;
    // Owned by owner, so Qt deletes it when owner leaves the scope.
    auto* database = new TtbDatabase(&owner, QStringLiteral("JEX"));
    database->SetAliasName(FTemp.FilePath(QStringLiteral("nowhere")));
    try {
        database->SetConnected(true);
        ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& e) {
        // Here the whole message is compared. It names the database ("JEX") where the table cases
        // name the table.
        EXPECT_EQ(e.Message(), QStringLiteral("Database \"JEX\": the folder \"%1\" does not exist")
                                   .arg(FTemp.FilePath(QStringLiteral("nowhere"))));
    }
    EXPECT_FALSE(database->Connected());
}

TEST_F(TableTest, TablesOfADatabaseComponentUseItsFolderAndCloseWithTheSession) {
    QObject owner;
    auto* database = new TtbDatabase(&owner, QStringLiteral("JEX"));
    database->SetAliasName(FTemp.Path());
    auto* master = new TtbTable(&owner);
    // "jex" finds the database named "JEX", so the database name is matched regardless of case.
    master->SetDatabaseName(QStringLiteral("jex"));
    master->SetTableName(QStringLiteral("LocalJEXMaster"));
    auto* employees = new TtbTable(&owner);
    employees->SetDatabaseName(QStringLiteral("JEX"));
    employees->SetTableName(QStringLiteral("LocalEmployeeMaster"));

    master->Open(); // connects the database
    employees->Open();
    EXPECT_TRUE(database->Connected());
    // The folder of a connected database cannot be changed; it throws.
    EXPECT_THROW(database->SetAliasName(QStringLiteral("/elsewhere")), EDatabaseError);
    // One Close closes both tables, disconnects the database and ends the session.
    Session().Close();
    EXPECT_FALSE(master->Active());
    EXPECT_FALSE(employees->Active());
    EXPECT_FALSE(database->Connected());
    EXPECT_FALSE(Session().Active());

    master->Open(); // opens the session again
    EXPECT_TRUE(Session().Active());
    // Closing every dataset the owner has reaches the tables; without KeepConnection the
    // database goes with its last table.
    CloseAllCompDataSet(&owner);
    EXPECT_FALSE(master->Active());
    // The database disconnects as its last open table closes.
    EXPECT_FALSE(database->Connected());
}

// A row is written only by Post: every error on the way drops it, so that a later insert
// never posts a half-made row.
TEST_F(TableTest, AnErrorWhileFillingOrPostingDropsThePendingRow) {
    const struct {
        const char* Name;
        std::function<void(TtbTable&)> Fail;
    } cases[] = {
        {"unknown field",
         [](TtbTable& t) { t.FieldByName(QStringLiteral("NoSuchField")).SetAsInteger(1); }},
        {"not a number",
         [](TtbTable& t) { t.FieldByName(QStringLiteral("CallType")).SetAsString("ten"); }},
        {"small integer out of range",
         [](TtbTable& t) { t.FieldByName(QStringLiteral("PostNo")).SetAsInteger(40000); }},
        {"not a date",
         [](TtbTable& t) { t.FieldByName(QStringLiteral("SchDate")).SetAsString("5.3.2024"); }},
        {"failing BeforePost",
         [](TtbTable& t) {
             // Set inside the case, so 479 must clear it before the following cases.
             t.BeforePost = [](TtbTable&) { throw EDatabaseError(QStringLiteral("stamp")); };
             t.Post();
         }},
        {"failing write",
         [](TtbTable& t) {
             // JexId 1 belongs to the row posted before the loop, so the engine refuses the write.
             t.FieldByName(QStringLiteral("JexId")).SetAsInteger(1); // taken
             t.Post();
         }},
    };
    // Gives the loop a row to fall back on, employee 1, and takes JexId 1 for the failing-write
    // case.
    PostRow([&] { Field("EmpId").SetAsInteger(1); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FJexMstL.Insert();
        Field("EmpId").SetAsInteger(666);
        // Each case must throw the database error and not some other exception.
        EXPECT_THROW(c.Fail(FJexMstL), EDatabaseError);
        EXPECT_EQ(FJexMstL.State(), TtbDataSetState::dsBrowse);
        // The dropped insert moves the table back to the row that was current before Insert.
        EXPECT_EQ(Field("EmpId").AsInteger(), 1); // back on the row before the insert
        FJexMstL.BeforePost = nullptr;
        // Post with no row pending must neither write nor throw.
        FJexMstL.Post(); // nothing pending: nothing written
    }
    PostRow([&] { Field("CallerID").SetAsString(QStringLiteral("next")); });
    // Only two rows were written, so no case wrote employee 666.
    EXPECT_EQ(RowCount(MasterFile(), "LocalJEXMaster"), 2);
    // The next row is JexId 2 and has NULL as EmpId. No failed attempt used a number, and 666 did
    // not carry over into the new row.
    EXPECT_EQ(Stored(MasterFile(), "LocalJEXMaster", "EmpId", 2).Type, "null");
}

TEST_F(TableTest, BeforePostMaySetFieldsOfTheRow) {
    // Runs inside Post, before the write, so the field it sets is stored with the row.
    FJexMstL.BeforePost = [](TtbTable& t) {
        t.FieldByName(QStringLiteral("ChangedBy")).SetAsString(QStringLiteral("CH01"));
    };
    const qint64 id = PostRow([&] { Field("EmpId").SetAsInteger(5); });
    EXPECT_EQ(Stored(MasterFile(), "LocalJEXMaster", "ChangedBy", id).Value, "CH01");
}

TEST_F(TableTest, CancelAndInsertWithoutPostWriteNothing) {
    FJexMstL.Open();
    FJexMstL.Insert();
    Field("EmpId").SetAsInteger(1);
    // Cancel drops the row of employee 1 without writing it.
    FJexMstL.Cancel();
    FJexMstL.Insert();
    Field("EmpId").SetAsInteger(2);
    FJexMstL.Insert(); // drops the row of employee 2
    Field("CallType").SetAsInteger(3);
    // The posted row has only CallType set, so its EmpId is NULL.
    FJexMstL.Post();
    FJexMstL.Insert();
    Field("EmpId").SetAsInteger(4);
    // Close drops the pending row of employee 4.
    FJexMstL.Close();
    EXPECT_EQ(RowCount(MasterFile(), "LocalJEXMaster"), 1);
    // No row id is given; the file holds just the one row.
    EXPECT_EQ(Stored(MasterFile(), "LocalJEXMaster", "EmpId").Type, "null");
    // Once the table is closed, no row is being inserted, so setting a field throws.
    EXPECT_THROW(Field("EmpId").SetAsInteger(5), EDatabaseError); // not inserting
}

// The child posts a row, fills a second one and is killed without a chance to clean up.
TEST_F(TableTest, APostedRowSurvivesAKillOfTheProcess) {
    QProcess child;
    // TAVL_POST_HELPER is the helper program's path. With the folder as its only argument, the
    // helper posts one row and fills a second.
    child.start(QStringLiteral(TAVL_POST_HELPER), {FTemp.Path()});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    // Reads until "filled" appears or ten seconds pass without output.
    while (!output.contains("filled\n") && child.waitForReadyRead(10000))
        output += child.readAllStandardOutput();
    // "posted 1" means the helper's row got JexId 1 in the fixture's new file.
    ASSERT_TRUE(output.contains("posted 1\nfilled\n")) << output.constData();
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    // CrashExit confirms the child was killed and did not exit on its own.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    FJexMstL.SetIndexName(QStringLiteral(" 5 - EmpId+ActualCalledInDate+ActualCalledInTime"));
    FJexMstL.Open();
    // The posted row of employee 101 is in the file after the kill.
    ASSERT_TRUE(FJexMstL.FindKey(101));
    EXPECT_EQ(Field("CallerID").AsString(), "posted");
    // The filled but unposted row of employee 102 is not.
    EXPECT_FALSE(FJexMstL.FindKey(102));
    EXPECT_EQ(RowCount(MasterFile(), "LocalJEXMaster"), 1);
}

} // namespace

namespace {

// Kills a child in the middle of a large insert whose changes have reached the file.
void KillInsideAnInsert(const QString& folder, const QStringList& form) {
    QProcess child;
    child.start(QStringLiteral(TAVL_POST_HELPER),
                QStringList{folder, QStringLiteral("inside")} + form);
    // An ASSERT failing in this helper returns only from the helper. The calling test goes on and
    // still reports the failure.
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    while (!output.contains("inside\n") && child.waitForReadyRead(10000))
        output += child.readAllStandardOutput();
    // Shows the child's error output, such as its usage text, when it never reached the insert.
    ASSERT_TRUE(output.contains("inside\n")) << child.readAllStandardError().constData();
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
}

} // namespace

// Whatever form the file has (this release's, or the previous one's with a rollback journal),
// a writer killed inside an insert leaves a file that the table tool reads at once (a
// read-only open) and the handler opens and writes.
TEST_F(TableTest, AWriterKilledInsideAnInsertLeavesAFileEveryReaderOpens) {
    // An empty list runs the child in this release's file form; "rollback" runs it with a rollback
    // journal.
    for (const QStringList& form : {QStringList(), QStringList{QStringLiteral("rollback")}}) {
        SCOPED_TRACE(form.join(u' ').toStdString());
        // 1 holds in both rounds, because the end of each round empties the table and its
        // sequence.
        ASSERT_EQ(PostRow([&] { Field("EmpId").SetAsInteger(101); }), 1);
        // Closed so the fixture's table has nothing open while the child writes and is killed.
        FJexMstL.Close();
        KillInsideAnInsert(FTemp.Path(), form);

        QProcess tool;
        tool.start(QStringLiteral(TAVL_TABLES_TOOL),
                   {QStringLiteral("export"), FTemp.Path(), QStringLiteral("LocalJEXMaster")});
        // The export tool must open the file left by the kill and finish within twenty seconds.
        ASSERT_TRUE(tool.waitForFinished(20000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        // Two lines, a header and row 1, mean none of the child's 500 unfinished inserts is
        // visible.
        EXPECT_EQ(tool.readAllStandardOutput().count('\n'), 2) << "the header and the one row";

        // The handler can write again, and the next number is 2, so the killed inserts used no
        // numbers.
        EXPECT_EQ(PostRow([&] { Field("EmpId").SetAsInteger(102); }), 2);
        FJexMstL.Close();
        ASSERT_EQ(RowCount(MasterFile(), QStringLiteral("LocalJEXMaster")), 2);
        // Emptying the table and sqlite_sequence restarts JexId at 1 for the next round.
        ExecSql(MasterFile(), QStringLiteral("DELETE FROM LocalJEXMaster"));
        ExecSql(MasterFile(), QStringLiteral("DELETE FROM sqlite_sequence"));
    }
}

// Each row's source sits beside it in the same file, under a uniqueness rule.
TEST_F(TableTest, ARowAndItsSourceAreWrittenTogetherAndASourceOnlyOnce) {
    FJexMstL.Open();
    // A source is a kind and an id.
    const TtbRowSource source{QStringLiteral("LandLine"), QStringLiteral("12345678901")};
    FJexMstL.Insert();
    Field("EmpId").SetAsInteger(101);
    // Writes the row and its source together.
    FJexMstL.PostFromSource(source);
    FJexMstL.Insert();
    Field("EmpId").SetAsInteger(102);
    // The same source is refused a second time.
    EXPECT_THROW(FJexMstL.PostFromSource(source), EDatabaseError);
    EXPECT_EQ(FJexMstL.State(), TtbDataSetState::dsBrowse) << "the refused row is dropped";
    FJexMstL.Close();
    // One row and one source each: the refused row wrote neither.
    EXPECT_EQ(RowCount(MasterFile(), QStringLiteral("LocalJEXMaster")), 1);
    EXPECT_EQ(RowCount(MasterFile(), QStringLiteral("LocalJEXMasterSource")), 1);

    FJexMstL.Open();
    // Several ids can be searched at once. Only the 11-digit id was stored, so one source is
    // found.
    const QList<TtbStoredSource> found = FJexMstL.FindRowSources(
        QStringLiteral("LandLine"), {QStringLiteral("12345678901"), QStringLiteral("1234567890")});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().RowId, 1);
    // False because the source was written by PostFromSource, not taken from an existing row.
    EXPECT_FALSE(found.first().FromOldRow);
    // The kind is part of the match: the same id under "Mobile" finds nothing.
    EXPECT_TRUE(FJexMstL.FindRowSources(QStringLiteral("Mobile"), {source.Id}).isEmpty());
}

// A file of the previous release gets the source table at its first writing open, filled from
// its rows; its rows stay as they were.
TEST_F(TableTest, AFileOfThePreviousReleaseLearnsTheSourcesOfItsRows) {
    // Without the source table, the file is in the previous release's form.
    ExecSql(MasterFile(), QStringLiteral("DROP TABLE LocalJEXMasterSource"));
    // These become rows 1 to 3: a land-line id, no id, and a GPS patrol log id.
    ExecSql(MasterFile(), QStringLiteral("INSERT INTO LocalJEXMaster (EmpId, MirnLandLineCallInId) "
                                         "VALUES (101, '1234567890'), (102, NULL)"));
    ExecSql(MasterFile(), QStringLiteral("INSERT INTO LocalJEXMaster (EmpId, MirnGpsPatrolLogId) "
                                         "VALUES (103, '77')"));
    FJexMstL.SetReadOnly(true);
    FJexMstL.Open(); // a reader changes nothing
    FJexMstL.Close();
    // No columns means the read-only open did not create the source table.
    EXPECT_TRUE(TableColumns(MasterFile(), QStringLiteral("LocalJEXMasterSource")).isEmpty());

    FJexMstL.SetReadOnly(false);
    // The first writing open creates the source table and fills it from the rows.
    FJexMstL.Open();
    const QList<TtbStoredSource> landLine =
        FJexMstL.FindRowSources(QStringLiteral("LandLine"), {QStringLiteral("1234567890")});
    ASSERT_EQ(landLine.size(), 1);
    EXPECT_EQ(landLine.first().RowId, 1);
    // Marked as taken from an old row, unlike a source written by PostFromSource.
    EXPECT_TRUE(landLine.first().FromOldRow);
    const QList<TtbStoredSource> mobile =
        FJexMstL.FindRowSources(QStringLiteral("Mobile"), {QStringLiteral("77")});
    ASSERT_EQ(mobile.size(), 1);
    EXPECT_EQ(mobile.first().RowId, 3);
    FJexMstL.Close();
    EXPECT_EQ(RowCount(MasterFile(), QStringLiteral("LocalJEXMaster")), 3);
    // Only rows 1 and 3 have an id, so two sources; row 2, with no id, gets none.
    EXPECT_EQ(RowCount(MasterFile(), QStringLiteral("LocalJEXMasterSource")), 2);
}
