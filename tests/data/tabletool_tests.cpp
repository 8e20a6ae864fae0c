// Tests of creating, importing and exporting tables.
#include "data_test_support.h"
#include "temp_folder.h"

#include "data/tberror.h"
#include "data/tbtool.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder holding an empty TimeZoneMaster table file, so rows
// never carry over from one test to the next.
class TableToolTest : public ::testing::Test {
protected:
    // FTemp is a member, so it is built before this body runs and Dir() already names an existing
    // folder when the table file is created.
    TableToolTest() { tbtool::CreateTableFile(Dir(), QStringLiteral("TimeZoneMaster")); }

    QString Dir() const { return FTemp.Path(); }
    // The table's whole content as CSV; for an empty table this is the header line alone, which
    // the failure cases below rely on.
    QByteArray Export() const { return tbtool::ExportTableCsv(Dir(), "TimeZoneMaster"); }

    TempFolder FTemp;
};

// The columns in the table's own order, as an export writes them, with LF line ends only.
const QByteArray ZoneHeader = "TznID,TznCode,Description,GmtOffsetSign,GmtOffset,DayLightSaving\n";

TEST_F(TableToolTest, ExportGivesBackWhatImportLoaded) {
    // Columns in any order and letter case; quotes, commas and line breaks inside values.
    const int rows =
        tbtool::ImportTableCsv(Dir(), QStringLiteral("timezonemaster"),
                               "daylightsaving,TZNCODE,Description,GmtOffsetSign,GmtOffset\r\n"
                               "Y,EST,\"Eastern, \"\"US\"\"\",-,05:00:00\r\n"
                               "\r\n"
                               "0,CET,\"Central\nEurope\",+,01:00:00\r\n"
                               ",NONE,,,\r\n");
    // Four data lines are given, but the empty CR LF line adds no row, so three rows are counted.
    EXPECT_EQ(rows, 3);
    // No TznID was imported, so the rows get 1, 2 and 3 in input order. The columns come back in
    // table order with DayLightSaving last, CR LF becomes LF, and values holding commas, quotes or
    // line breaks are quoted again with their quotes doubled.
    const QByteArray expected = ZoneHeader + "1,EST,\"Eastern, \"\"US\"\"\",-,05:00:00,Y\n"
                                             "2,CET,\"Central\nEurope\",+,01:00:00,0\n"
                                             "3,NONE,,,,\n";
    EXPECT_EQ(Export(), expected);
    // An export loads into an empty table as it stands.
    TempFolder other;
    // The second folder gets its own table file first, as the fixture does for the first.
    tbtool::CreateTableFile(other.Path(), QStringLiteral("TimeZoneMaster"));
    tbtool::ImportTableCsv(other.Path(), QStringLiteral("TimeZoneMaster"), expected);
    // Importing the export and exporting again gives identical bytes, explicit TznID values 1 to 3
    // included.
    EXPECT_EQ(tbtool::ExportTableCsv(other.Path(), QStringLiteral("TimeZoneMaster")), expected);
}

// The region text is kept as written, so the calculator's own trimming and checks judge it.
TEST_F(TableToolTest, ADaylightSavingTextKeepsWhatWasImported) {
    // "Yes", " Y" with its leading space, and a quoted lowercase phrase; none of them is checked
    // or trimmed on import.
    const QByteArray csv = ZoneHeader + "1,EST,,-,05:00:00,Yes\n"
                                        "2,CST,,-,06:00:00, Y\n"
                                        "3,PST,,-,08:00:00,\"north america\"\n";
    tbtool::ImportTableCsv(Dir(), QStringLiteral("TimeZoneMaster"), csv);
    // The quotes around north america are dropped on export because the value holds no comma,
    // quote or line break.
    EXPECT_EQ(Export(), ZoneHeader + "1,EST,,-,05:00:00,Yes\n"
                                     "2,CST,,-,06:00:00, Y\n"
                                     "3,PST,,-,08:00:00,north america\n");
}

TEST_F(TableToolTest, ABadLineAddsNoRowAndNamesTheProblem) {
    const struct {
        QByteArray Csv;
        const char* Message;
    } cases[] = {
        {ZoneHeader + "1,EST,,-,05:00:00,Y\n2,CET,,+,1 hour,0\n",
         "Line 3: Field \"GmtOffset\": \"1 hour\" is not a time HH:MM:SS"},
        {ZoneHeader + "1,EST,,-,05:00:00,Y\nx,CET,,+,01:00:00,0\n",
         "Line 3: Field \"TznID\": \"x\" is not a whole number"},
        {ZoneHeader + "1,EST,,-,05:00:00\n", "Line 2: 5 values for 6 columns"},
        {ZoneHeader + "1,EST,,-,05:00:00,Y\n1,CET,,+,01:00:00,0\n",
         "Line 3: Reading or writing the table file: UNIQUE constraint failed"},
        {"TznID,Offset\n1,2\n",
         "Table \"TimeZoneMaster\": \"Offset\" is not a column of the table"},
        {"TznID,tznid\n1,2\n", "Table \"TimeZoneMaster\": the column \"TznID\" is given twice"},
        {"", "Table \"TimeZoneMaster\": the CSV text has no header line"},
        {ZoneHeader + "1,\"EST\n", "CSV line 2, column 3: the quoted field is never closed"},
        {ZoneHeader + "1,\"E\nS\",,-,05:00:00,Y\n2,CET,\"x",
         "CSV line 4, column 7: the quoted field "
         "is never closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            tbtool::ImportTableCsv(Dir(), QStringLiteral("TimeZoneMaster"), c.Csv);
            ADD_FAILURE() << "imported";
        } catch (const EDatabaseError& e) {
            // Only a prefix is compared, so the message may carry further detail, such as the
            // storage engine's own text for the duplicate TznID 1.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.Message))) << e.what();
        }
        // Checked after every case, whether or not it threw.
        EXPECT_EQ(Export(), ZoneHeader);
    }
}

// TimeZoneMaster lives in TznMast.dat, and a second create with the name in other letter case
// still counts as the same table and throws rather than replacing the file.
TEST_F(TableToolTest, CreateNeverReplacesAFileAndKnowsOnlyTheDictionary) {
    tbtool::ImportTableCsv(Dir(), QStringLiteral("TimeZoneMaster"), ZoneHeader + "1,EST,,-,,Y\n");
    EXPECT_THROW(tbtool::CreateTableFile(Dir(), QStringLiteral("TIMEZONEMASTER")), EDatabaseError);
    // The row imported before is still there, so the file was left as it was.
    EXPECT_EQ(RowCount(FTemp.FilePath(QStringLiteral("TznMast.dat")), "TimeZoneMaster"), 1);
    try {
        tbtool::CreateTableFile(Dir(), QStringLiteral("ScheduleCurrent"));
        ADD_FAILURE() << "created";
    } catch (const EDatabaseError& e) {
        // An unknown table name is refused with the list of the tables the dictionary knows.
        EXPECT_EQ(e.Message(), "\"ScheduleCurrent\" is not a table of the data dictionary "
                               "(LocalJEXMaster, LocalEmployeeMaster, EmployeeMaster, "
                               "TimeZoneMaster)");
    }
    // The refused name leaves no file behind.
    EXPECT_FALSE(QFile::exists(FTemp.FilePath(QStringLiteral("ScheduleCurrent.dat"))));
}

struct ToolRun {
    int ExitCode;
    QByteArray Out;
    QByteArray Err;
};

// Runs the table tool named by TAVL_TABLES_TOOL. Closing the write channel after sending the input
// gives the tool an end of input, which a "-" import needs before it can finish. It waits at most
// 10 s to start and 30 s to finish.
ToolRun RunTool(const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess tool;
    tool.start(QStringLiteral(TAVL_TABLES_TOOL), args);
    tool.waitForStarted(10000);
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(30000);
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

TEST_F(TableToolTest, TheCommandLineToolCreatesLoadsAndPrintsTables) {
    // The folder does not exist yet; the create command makes the nested folders itself and still
    // exits with 0.
    const QString dir = FTemp.FilePath(QStringLiteral("made/by/tool"));
    const QByteArray employees = "EmpID,FirstName,LastName\n101,Ann,Archer\n";
    FTemp.Write(QStringLiteral("employees.csv"), employees);

    // One create call can make several tables.
    EXPECT_EQ(RunTool({"create", dir, "EmployeeMaster", "LocalJEXMaster"}).ExitCode, 0);
    EXPECT_EQ(RunTool({"import", dir, "EmployeeMaster", FTemp.FilePath("employees.csv")}).ExitCode,
              0);
    // "-" reads the CSV from standard input, and the count of added rows is reported on standard
    // error, not standard output.
    const ToolRun one =
        RunTool({"import", dir, "LocalJEXMaster", "-"}, "EmpId,CallerID\n7,555-0100\n");
    EXPECT_EQ(one.ExitCode, 0);
    EXPECT_EQ(one.Err, QByteArray("1 row added to LocalJEXMaster\n"));
    // The unclosed quote fails the run with exit code 1, and the message names the CSV position.
    const ToolRun open = RunTool({"import", dir, "LocalJEXMaster", "-"}, "EmpId,CallerID\n1,\"x");
    EXPECT_EQ(open.ExitCode, 1);
    EXPECT_TRUE(open.Err.contains("CSV line 2, column 3")) << open.Err.data();
    const ToolRun printed = RunTool({"export", dir, "EmployeeMaster"});
    EXPECT_EQ(printed.ExitCode, 0);
    // Columns the CSV did not give come out empty; LastName is the fourth column, after one left
    // blank.
    EXPECT_TRUE(printed.Out.endsWith("\n101,Ann,,Archer,,,,,,,,,,,,,\n")) << printed.Out.data();
    // Header plus one row: the failed import added nothing.
    EXPECT_EQ(RunTool({"export", dir, "LocalJEXMaster"}).Out.count('\n'), 2) << "one row";
    EXPECT_TRUE(RunTool({"export", dir, "LocalJEXMaster"}).Out.contains("\n1,,,,,,,,,,,,,7,"));

    const ToolRun refused = RunTool({"create", dir, "EmployeeMaster"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains("exists already")) << refused.Err.data();
    // Export without a table name exits with 2, apart from the 1 of a failed operation.
    EXPECT_EQ(RunTool({"export", dir}).ExitCode, 2);
}

} // namespace
