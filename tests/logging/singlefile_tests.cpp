// Tests of the single-file logger.
#include "log_fixture.h"

#include "logging/zLogText.h"
#include "logging/zLogger.h"
#include "logging/zSingleFileLogger.h"

#include <QFile>

#include <memory>

namespace {

// The first file name expected for the MemoryInfo suffix: prefix, "_Current_", the 15 Jan 2024
// 13:45:02 file stamp the tests expect, then the suffix.
const QString MemoryName = QStringLiteral("MnHn_Current_240115134502_Mon_15Jan2024_MemoryInfo.Log");

class SingleFileLoggerTest : public LogFolderTest {
protected:
    // Builds a logger with prefix MnHn, the given suffix, a fixed program name for the title, the
    // size limit and the number of files to keep, all pointed at the fixture's log folder.
    std::unique_ptr<TzSingleFileLogger> NewLogger(const QString& suffix, int kiloBytes = 1024,
                                                  int filesToKeep = 100) const {
        auto logger = std::make_unique<TzSingleFileLogger>(ProgramFolder());
        logger->SetFileNamePrefix(QStringLiteral("MnHn"));
        logger->SetFileNameSuffix(suffix);
        logger->SetProgramNameToUseInTitle(QStringLiteral("/opt/tavl/tavl-mirn-handler"));
        logger->SetMaxAllowableFileSize(kiloBytes);
        logger->SetMaxFilesToKeep(filesToKeep);
        logger->SetFilePath(LogFolder());
        return logger;
    }

    // Gives a line as LogMsg writes it: the fixture's Stamp, a space, then the text.
    static QString Stamped(const QString& text) { return Stamp + u' ' + text; }
};

// With an empty suffix the name still ends in "_.Log". The label caption gets the full path. The
// title block is framed by Rule43 lines, shows User as N/A and leaves Pgm Version empty.
TEST_F(SingleFileLoggerTest, FilesCarryTheSuffixAndAFramedTitle) {
    const struct {
        QString Suffix;
        QString File;
    } cases[] = {
        {QStringLiteral("MemoryInfo"), MemoryName},
        {QString(), QStringLiteral("MnHn_Current_240115134502_Mon_15Jan2024_.Log")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        // Clears the folder so that Files() sees only the file written by this case.
        QDir(LogFolder()).removeRecursively();
        auto logger = NewLogger(c.Suffix);
        FakeLogLabel label;
        logger->SetFileNameLabel(&label);
        logger->LogMsg(QStringLiteral("memory line"), ilRoot);
        EXPECT_EQ(Files(), QStringList{c.File});
        EXPECT_EQ(label.Caption, LogFolder() + c.File);
        EXPECT_EQ(Lines(c.File),
                  (QStringList{Rule43, QStringLiteral("Log Session Start Information:"),
                               QStringLiteral("    Start Time:  Mon, 15Jan2024, "
                                              "01:45:02 PM"),
                               QStringLiteral("    Computer:    ") + GetPCName(),
                               QStringLiteral("    User:        N/A"),
                               QStringLiteral("    Program:     "
                                              "/opt/tavl/tavl-mirn-handler"),
                               QStringLiteral("    Pgm Version: "), Rule43,
                               Stamped(QStringLiteral("memory line"))}));
    }
}

// Only LogProcessMsg adds to MsgCount, and LogPLainMsg writes without a stamp. SetMsgType trims "
// M " to "M", resets the count and relabels later process messages. A blank abbreviation is
// ignored and Descr stays "Memory", while a blank description throws TzLoggerError.
TEST_F(SingleFileLoggerTest, TheOneMessageTypeLabelsAndCounts) {
    auto logger = NewLogger(QStringLiteral("MemoryInfo"));
    logger->LogProcessMsg(QStringLiteral("p"), ilRoot);
    logger->LogMsg(QStringLiteral("not counted"), ilRoot);
    logger->LogPLainMsg(QStringLiteral("plain"), ilRoot, false);
    EXPECT_EQ(logger->MsgCount(), 1);

    logger->SetMsgType(QStringLiteral(" M "), QStringLiteral("Memory"));
    EXPECT_EQ(logger->MsgCount(), 0);
    EXPECT_EQ(logger->Abbr(), QStringLiteral("M"));
    logger->LogProcessMsg(QStringLiteral("q"), ilRoot);
    logger->SetMsgType(QStringLiteral("  "), QStringLiteral("ignored"));
    EXPECT_EQ(logger->Descr(), QStringLiteral("Memory"));
    try {
        logger->SetMsgType(QStringLiteral("A"), QStringLiteral(" "));
        ADD_FAILURE() << "no error";
    } catch (const TzLoggerError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TzSingleFileLogger.SetMsgType Error:\r\nBlank "
                                              "Message Type description not allowed"));
    }
    EXPECT_EQ(Body(MemoryName),
              (QStringList{Stamped(QStringLiteral("<Processed>: p")),
                           Stamped(QStringLiteral("not counted")), QStringLiteral("plain"),
                           Stamped(QStringLiteral("<Memory>: q"))}));
    // The ignored and the failed SetMsgType calls leave the count at 1.
    EXPECT_EQ(logger->MsgCount(), 1);
}

// After twelve process messages the counts block ends the file. Its first rule starts at column 0
// with no stamp, and the lines after it are indented 27 spaces. The count 12 follows 4 + 7 spaces.
// A later LogMsg is stamped as usual.
TEST_F(SingleFileLoggerTest, TheCountsBlockIsFramedUnstampedAndIndented) {
    auto logger = NewLogger(QStringLiteral("MemoryInfo"));
    for (int i = 0; i < 12; ++i)
        logger->LogProcessMsg(QStringLiteral("p"), ilRoot);
    logger->LogMsgCounts();
    logger->LogMsg(QStringLiteral("stamped again"), ilRoot);
    const QString indent(27, QLatin1Char(' '));
    const QStringList lines = Lines(MemoryName);
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{Rule43, indent + QStringLiteral("Record Counts: "),
                           indent + QStringLiteral("    ") + QString(7, QLatin1Char(' ')) +
                               QStringLiteral("12 Processed"),
                           indent + Rule43, Stamped(QStringLiteral("stamped again"))}));
}

// Both loggers share the MnHn prefix and keep one file. The memory logger prunes only
// *_MemoryInfo.Log files, the main logger prunes Normal, Error and Warning files separately, and
// neither touches the other's files or contents.
TEST_F(SingleFileLoggerTest, TheMemoryLogAndTheMainLogNeverTakeEachOthersFiles) {
    const QStringList mainFiles = {QStringLiteral("MnHn_240110090000_Wed_10Jan2024_Normal.Log"),
                                   QStringLiteral("MnHn_240111090000_Thu_11Jan2024_Normal.Log"),
                                   QStringLiteral("MnHn_240111090000_Thu_11Jan2024_Error.Log"),
                                   QStringLiteral("MnHn_240111090000_Thu_11Jan2024_Warning.Log")};
    const QStringList memoryFiles = {
        QStringLiteral("MnHn_240110090000_Wed_10Jan2024_MemoryInfo.Log"),
        QStringLiteral("MnHn_240111090000_Thu_11Jan2024_MemoryInfo.Log")};
    for (const QString& name : mainFiles + memoryFiles)
        MakeFile(name, "old\r\n");

    // Each keeps one file of its own family.
    NewLogger(QStringLiteral("MemoryInfo"), 1024, 1)->LogMsg(QStringLiteral("memory"), ilRoot);
    EXPECT_EQ(Files(QStringLiteral("*_MemoryInfo.Log")), QStringList{MemoryName});
    for (const QString& name : mainFiles)
        EXPECT_TRUE(QFileInfo::exists(LogFolder() + name)) << name.toStdString();

    // A TzLogger opens one Current file for each of its Normal, Error and Warning kinds.
    TzLogger mainLog(ProgramFolder());
    mainLog.SetFileNamePrefix(QStringLiteral("MnHn"));
    mainLog.SetMaxFilesToKeep(1);
    mainLog.SetFilePath(LogFolder());
    mainLog.LogMsg(QStringLiteral("main"), ilRoot);
    for (const char* kind : {"Normal", "Error", "Warning"}) {
        EXPECT_EQ(Files(QStringLiteral("*_%1.Log").arg(kind)),
                  QStringList{
                      QStringLiteral("MnHn_Current_240115134502_Mon_15Jan2024_%1.Log").arg(kind)});
    }
    EXPECT_EQ(Files(QStringLiteral("*_MemoryInfo.Log")), QStringList{MemoryName});
    EXPECT_EQ(Body(MemoryName), QStringList{Stamped(QStringLiteral("memory"))});
}

// With a 1 KB limit and lines of about 110 characters, the loop stops once a second file appears,
// or after 20 messages. The full file loses "_Current_" and the new one is stamped a second later,
// 134503. The new file's third line names the previous file.
TEST_F(SingleFileLoggerTest, AFullFileHandsOverAndAVanishedOneIsReplaced) {
    auto logger = NewLogger(QStringLiteral("MemoryInfo"), 1);
    for (int i = 0; i < 20 && Files().size() < 2; ++i)
        logger->LogMsg(QStringLiteral("line %1 ").arg(i) + QString(100, QLatin1Char('.')), ilRoot);
    const QString next = QStringLiteral("MnHn_Current_240115134503_Mon_15Jan2024_MemoryInfo.Log");
    ASSERT_EQ(
        Files(),
        (QStringList{QStringLiteral("MnHn_240115134502_Mon_15Jan2024_MemoryInfo.Log"), next}));
    EXPECT_EQ(Lines(next).at(2), QStringLiteral("     Previous File Name: "
                                                "MnHn_240115134502_Mon_15Jan2024_MemoryInfo.Log "));

    QFile::remove(LogFolder() + next);
    // The current file is deleted behind the logger's back; the next message must not throw and
    // must recreate it under the same name.
    EXPECT_NO_THROW(logger->LogMsg(QStringLiteral("after"), ilRoot));
    // The body holds only the new line, with its 13:45:03 stamp written out since it differs from
    // Stamp.
    EXPECT_EQ(Body(next), QStringList{QStringLiteral("[Mon 15Jan2024 13:45:03] after")});
    EXPECT_EQ(logger->FullFileName(), LogFolder() + next);
}

} // namespace
