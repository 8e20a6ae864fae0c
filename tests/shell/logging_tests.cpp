// The main window's logs: the Log and Error List pages, the files behind them, the memory log
// and the last lines of a run.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "logging/zLogger.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <stdexcept>

namespace {

// The fixture's clock stands at Thursday 15 January 2026, 10:00:00.
const QString Stamp = QStringLiteral("[Thu 15Jan2026 10:00:00] ");

// The name carries the fixture clock's stamp, followed by the kind, so LogFile("Error") ends in
// "_Error.Log".
QString LogFile(const char* kind) {
    return GlbLogFilePath +
           QStringLiteral("MnHn_Current_260115100000_Thu_15Jan2026_%1.Log").arg(kind);
}

// Returns an empty list when the file cannot be opened. Splitting on CR LF keeps any bare LF
// inside a line, and the empty entry after the final CR LF is dropped.
QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList Tail(const QStringList& lines, qsizetype count) {
    // qMax keeps the start at 0, so asking for 2 lines of a 1-line list returns that one line.
    return lines.mid(qMax<qsizetype>(0, lines.size() - count));
}

// The lines of a log list, once those that wait for the window's next repaint are shown.
QStringList ListLines(const QPlainTextEdit* list) {
    // FlushDisplay runs only when the list sits in a main window; any other list is read as it
    // stands.
    if (auto* form = qobject_cast<TJEXCallHandlerMainForm*>(list->window()))
        form->FlushDisplay();
    return list->toPlainText().split(QLatin1Char('\n'));
}

class WindowLogTest : public MainFormTest {
protected:
    // A new window, made with the settings as they are now, over an empty log folder.
    void RecreateWindow() {
        // The old window is destroyed before its folder is removed, so the end lines it writes on
        // destruction cannot reach the new window's files.
        FForm.reset();
        QDir(GlbLogFilePath).removeRecursively();
        FForm = std::make_unique<TestForm>(FDataModule, platform::DefaultBus());
    }
};

TEST_F(WindowLogTest, TheLogPagesShowTheLinesAndTheNamesOfTheirFiles) {
    EXPECT_EQ(FForm->LogNameLabel->text(), LogFile("Normal"));
    EXPECT_EQ(FForm->ErrorLogNameLabel->text(), LogFile("Error"));
    EXPECT_EQ(FForm->Logger()->NormalFullFileName(), LogFile("Normal"));

    FForm->LogFailMsg(QStringLiteral("the table is locked"));
    FForm->LogWarnMsg(QStringLiteral("an unknown employee"));
    const QString error = Stamp + QStringLiteral("<Error>: the table is locked");
    const QString warning = Stamp + QStringLiteral("<Warning>: an unknown employee");
    // mid(2) skips the two lines the page already holds after creation. A failure goes to the Log
    // page, the Error List page, the Normal file and the Error file. A warning goes to the Log
    // page, the Normal file and the Warning file, never to the Error List.
    EXPECT_EQ(ListLines(FForm->MsgLogList).mid(2), (QStringList{error, warning}));
    EXPECT_EQ(ListLines(FForm->ErrorLogList).last(), error);
    EXPECT_FALSE(ListLines(FForm->ErrorLogList).contains(warning));
    EXPECT_EQ(Tail(FileLines(LogFile("Normal")), 2), (QStringList{error, warning}));
    EXPECT_EQ(FileLines(LogFile("Error")).last(), error);
    EXPECT_EQ(FileLines(LogFile("Warning")).last(), warning);
}

TEST_F(WindowLogTest, LogAllMsgReachesEveryLogAndTheMemoryLogWhenItIsOn) {
    const QString memoryLog =
        GlbLogFilePath + QStringLiteral("MnHn_Current_260115100000_Thu_15Jan2026_MemoryInfo.Log");
    // The setting is changed before RecreateWindow, so each new window is made with it;
    // CanLogMemInfo must match it.
    for (const bool memoryLogging : {false, true}) {
        SCOPED_TRACE(memoryLogging ? "memory logging on" : "memory logging off");
        GlbMnHnMemLogging = memoryLogging;
        RecreateWindow();
        FForm->LogAllMsg(QStringLiteral("to every log"));
        for (const char* kind : {"Normal", "Error", "Warning"})
            EXPECT_EQ(FileLines(LogFile(kind)).last(), Stamp + QStringLiteral("to every log"))
                << kind;
        EXPECT_EQ(FForm->CanLogMemInfo(), memoryLogging);
        if (memoryLogging) {
            // With memory logging on, the memory log holds the start line followed by the message;
            // with it off, the file is never made.
            EXPECT_EQ(Tail(FileLines(memoryLog), 2),
                      (QStringList{Stamp + QStringLiteral("MIRN WEB Handler Started"),
                                   Stamp + QStringLiteral("to every log")}));
        } else {
            EXPECT_FALSE(QFileInfo::exists(memoryLog));
        }
    }
}

TEST_F(WindowLogTest, EveryLogEndsWithTheCountsAndTheEndLine) {
    const struct {
        bool AsExpected;
        const char* EndLine;
    } cases[] = {{true, "MIRN WEB Handler Ended as Expected"},
                 {false, "MIRN WEB Handler Ended **** UnExpectedly ****"}};
    // FPgmWillEndAsExpected picks the end line. Destroying the window writes the line counts and
    // then the end line to all three files. One logged failure gives "Error Lines: 1" and "Warning
    // Lines: 0".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.EndLine);
        RecreateWindow();
        FForm->LogFailMsg(QStringLiteral("one failure"));
        FForm->FPgmWillEndAsExpected = c.AsExpected;
        FForm.reset();
        for (const char* kind : {"Normal", "Error", "Warning"}) {
            EXPECT_EQ(Tail(FileLines(LogFile(kind)), 2),
                      (QStringList{Stamp + QStringLiteral("Line Types Logged : Error Lines: 1 "
                                                          "Warning Lines: 0"),
                                   Stamp + QLatin1String(c.EndLine)}))
                << kind;
        }
    }
}

TEST_F(WindowLogTest, TheLogPageKeepsAtMostThreeHundredLines) {
    // Two lines from the start, then 310: at 301 lines the first 100 went.
    for (int i = 0; i < 310; ++i)
        FForm->LogMsg(QStringLiteral("line %1").arg(i));
    const QStringList lines = ListLines(FForm->MsgLogList);
    EXPECT_EQ(lines.size(), 212);
    EXPECT_EQ(lines.first(), Stamp + QStringLiteral("line 98"));
    EXPECT_EQ(lines.last(), Stamp + QStringLiteral("line 309"));
}

TEST_F(WindowLogTest, ALogFolderThatCannotBeMadeLeavesTheWindowWorking) {
    // A plain file named "blocked" stands where a folder is needed, so the Logs folder beneath it
    // cannot be made.
    const QString blocked = FProgramFolder.Write(QStringLiteral("blocked"), "not a folder");
    GlbLogFilePath = blocked + QStringLiteral("/Logs/");
    RecreateWindow();
    EXPECT_NO_THROW(FForm->LogMsg(QStringLiteral("nowhere to go")));
    EXPECT_NO_THROW(FForm->LogAllMsg(QStringLiteral("nor this")));
    // The message must not reach the Log page either.
    EXPECT_FALSE(
        ListLines(FForm->MsgLogList).join(u'\n').contains(QStringLiteral("nowhere to go")));
    // Destroying the window writes end lines to every log, and it must not throw even though those
    // files are missing.
    EXPECT_NO_THROW(FForm.reset());
}

// The data module's two-line texts reach the log files as the loggers write every line: CR
// LF only, and the second line indented under the first.
class TwoLineLogTest : public WindowLogTest {
protected:
    // The line of the file that ends with the first text is followed by one that starts with
    // the continuation indent and the second text; the file holds no bare CR or LF.
    void ExpectTwoLines(const char* kind, const QString& first, const QString& second) {
        QFile file(LogFile(kind));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kind;
        const QByteArray bytes = file.readAll();
        // Each LF and each CR must belong to a CR LF pair, so the two counts match only when the
        // file has no bare LF and no bare CR.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << kind << ": a bare LF";
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n")) << kind << ": a bare CR";
        const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        // indexOf gives -1 when no line matches, and the ASSERT_GE below reports that.
        const qsizetype at = lines.indexOf(Stamp + QStringLiteral("<Error>: ") + first);
        ASSERT_GE(at, 0) << kind << ": no line " << first.toStdString();
        // A matching last line would otherwise index past the end of the list.
        ASSERT_LT(at + 1, lines.size());
        // The continuation line starts with 27 spaces and then the second text; anything may
        // follow it.
        EXPECT_TRUE(lines[at + 1].startsWith(QString(27, QLatin1Char(' ')) + second))
            << kind << ": " << lines[at + 1].toStdString();
    }
};

TEST_F(TwoLineLogTest, AMissingMasterTableNamesItsPathOnAnIndentedLine) {
    // The master table is removed before the loop runs, so the first pass logs the missing file
    // with its path on the second line.
    ASSERT_TRUE(QFile::remove(FProgramFolder.DataDir() + QStringLiteral("JexMstL.dat")));
    RunUntilIdle();
    for (const char* kind : {"Normal", "Error"})
        ExpectTwoLines(kind, QStringLiteral("Unable to open Local Jex Master file at location :"),
                       FProgramFolder.DataDir() + QStringLiteral("JexMstL.dat"));
}

TEST_F(TwoLineLogTest, AFailedPassDescribesTheRecordOnAnIndentedLine) {
    int passes = 0;
    FForm->OnRestartCheck = [&] {
        // The post-increment makes only the first pass throw; the next pass runs until the cancel
        // at wait 3.
        if (passes++ == 0)
            throw std::runtime_error("the stage failed");
    };
    FScript = [&](int wait) {
        if (wait == 3)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    // The expected first text is the exception message followed directly by the process result,
    // with no separator.
    for (const char* kind : {"Normal", "Error"})
        ExpectTwoLines(kind,
                       QStringLiteral("Exception Error in PerformActivitiesOnePass : the stage "
                                      "failedProcess Result: Unknown"),
                       QStringLiteral(" JEX Id: 0, Employee: (ID: 0)"));
}

} // namespace
