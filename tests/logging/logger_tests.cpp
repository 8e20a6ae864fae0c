// Tests of the multi-file logger.
#include "log_fixture.h"

#include "logging/zLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Builds loggers that write into the fixture's log folder under the manual clock, so names and
// stamps are fixed to 15 January 2024 13:45:02 unless time passes during a test.
class LoggerTest : public LogFolderTest {
protected:
    // The folder is set last, after the prefix, the title texts and the limits. The defaults are
    // 1024 KB per file and 100 files kept.
    std::unique_ptr<TzLogger> NewLogger(int kiloBytes = 1024, int filesToKeep = 100) const {
        auto logger = std::make_unique<TzLogger>(ProgramFolder());
        logger->SetFileNamePrefix(QStringLiteral("MnHn"));
        logger->SetProgramNameToUseInTitle(QStringLiteral("/opt/tavl/tavl-mirn-handler"));
        logger->SetProgramVersion(QStringLiteral("2016.003 Update No: 7"));
        logger->SetMaxAllowableFileSize(kiloBytes);
        logger->SetMaxFilesToKeep(filesToKeep);
        logger->SetFilePath(LogFolder());
        return logger;
    }

    // The name of a file of this moment ("Normal", "Error", "Warning").
    static QString Name(const char* kind, bool current = true, int second = 2) {
        // Name("Normal") gives MnHn_Current_240115134502_Mon_15Jan2024_Normal.Log, and
        // Name("Normal", false, 3) gives MnHn_240115134503_Mon_15Jan2024_Normal.Log.
        return QStringLiteral("MnHn%1_2401151345%2_Mon_15Jan2024_%3.Log")
            .arg(current ? QStringLiteral("_Current") : QString())
            .arg(second, 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(kind));
    }

    // The one file of the kind that carries the current marker.
    QString CurrentFile(const char* kind) const {
        // Fails the test unless exactly one file matches, and returns the last match, or an empty
        // name when there is none.
        const QStringList files = Files(QStringLiteral("*_Current_*_%1.Log").arg(kind));
        EXPECT_EQ(files.size(), 1) << kind << ": " << files.join(u' ').toStdString();
        return files.isEmpty() ? QString() : files.last();
    }

    // The eight lines that open a session in each new file. The start time is the clock's 13:45:02
    // in 12-hour form, and the user is N/A because none is set.
    QStringList Title() const {
        return {Rule43,
                QStringLiteral("Log Session Start Information:"),
                QStringLiteral("    Start Time:  Mon, 15Jan2024, 01:45:02 PM"),
                QStringLiteral("    Computer:    ") + GetPCName(),
                QStringLiteral("    User:        N/A"),
                QStringLiteral("    Program:     /opt/tavl/tavl-mirn-handler"),
                QStringLiteral("    Pgm Version: 2016.003 Update No: 7"),
                QString()};
    }
};

QString Stamped(const QString& text) {
    return QStringLiteral("[Mon 15Jan2024 13:45:02] ") + text;
}

// ---- Lines -------------------------------------------------------------------------------------

struct TLineCase {
    // The expected body lines of each of the three files, and the expected counts of the message
    // types E, w and P.
    const char* What;
    std::function<void(TzLogger&)> Log;
    QStringList Normal, Error, Warning;
    int E, W, P;
};

TEST_F(LoggerTest, EachOperationWritesItsLineIntoItsFiles) {
    // Turns off both kinds of stamp, so lines carry no time at all.
    const auto noStamps = [](TzLogger& l) {
        l.SetStampLinesWithDataAndTime(false);
        l.SetStampLinesTimeOnly(false);
    };
    const TLineCase cases[] = {
        {"LogMsg",
         [](TzLogger& l) { l.LogMsg(QStringLiteral("hello"), ilRoot); },
         {Stamped(QStringLiteral("hello"))},
         {},
         {},
         0,
         0,
         0},
        {"LogNormalMsg",
         [](TzLogger& l) { l.LogNormalMsg(QStringLiteral("hello"), ilRoot); },
         {Stamped(QStringLiteral("hello"))},
         {},
         {},
         0,
         0,
         0},
        {"LogErrorMsg: the same line in both files, counted once",
         [](TzLogger& l) { l.LogErrorMsg(QStringLiteral("bad"), ilRoot); },
         {Stamped(QStringLiteral("<Error>: bad"))},
         {Stamped(QStringLiteral("<Error>: bad"))},
         {},
         1,
         0,
         0},
        {"LogWarningMsg",
         [](TzLogger& l) { l.LogWarningMsg(QStringLiteral("odd"), ilRoot); },
         {Stamped(QStringLiteral("<Warning>: odd"))},
         {},
         {Stamped(QStringLiteral("<Warning>: odd"))},
         0,
         1,
         0},
        {"LogProcessMsg",
         [](TzLogger& l) { l.LogProcessMsg(QStringLiteral("done"), ilRoot); },
         {Stamped(QStringLiteral("<Processed>: done"))},
         {},
         {},
         0,
         0,
         1},
        {"plain, not stamped",
         [](TzLogger& l) { l.LogNormalPLainMsg(QStringLiteral("plain"), ilRoot, false); },
         {QStringLiteral("plain")},
         {},
         {},
         0,
         0,
         0},
        {"plain, stamped but not labelled",
         [](TzLogger& l) { l.LogNormalPLainMsg(QStringLiteral("plain"), ilRoot, true); },
         {Stamped(QStringLiteral("plain"))},
         {},
         {},
         0,
         0,
         0},
        {"plain error line, not counted",
         [](TzLogger& l) { l.LogErrorPLainMsg(QStringLiteral("e"), ilRoot, false); },
         {},
         {QStringLiteral("e")},
         {},
         0,
         0,
         0},
        {"plain warning line",
         [](TzLogger& l) { l.LogWarningPLainMsg(QStringLiteral("w"), ilRoot, true); },
         {},
         {},
         {Stamped(QStringLiteral("w"))},
         0,
         0,
         0},
        {"LogAllPlainMsg",
         [](TzLogger& l) { l.LogAllPlainMsg(QStringLiteral("all"), ilRoot, true); },
         {Stamped(QStringLiteral("all"))},
         {Stamped(QStringLiteral("all"))},
         {Stamped(QStringLiteral("all"))},
         0,
         0,
         0},
        {"the counts line goes into all three files",
         [](TzLogger& l) {
             // One error and two warnings, then the counts line. The counts line itself adds to no
             // count, so E stays 1 and W stays 2.
             l.LogErrorMsg(QStringLiteral("x"), ilRoot);
             l.LogWarningMsg(QStringLiteral("y"), ilRoot);
             l.LogWarningMsg(QStringLiteral("z"), ilRoot);
             l.LogMsgAllErrWrnCounts();
         },
         {Stamped(QStringLiteral("<Error>: x")), Stamped(QStringLiteral("<Warning>: y")),
          Stamped(QStringLiteral("<Warning>: z")),
          Stamped(QStringLiteral("Line Types Logged : Error Lines: 1 Warning Lines: 2"))},
         {Stamped(QStringLiteral("<Error>: x")),
          Stamped(QStringLiteral("Line Types Logged : Error Lines: 1 Warning Lines: 2"))},
         {Stamped(QStringLiteral("<Warning>: y")), Stamped(QStringLiteral("<Warning>: z")),
          Stamped(QStringLiteral("Line Types Logged : Error Lines: 1 Warning Lines: 2"))},
         1,
         2,
         0},
        {"time-only stamps",
         [](TzLogger& l) {
             // Turning date stamps off while time-only stamps are on gives the [13:45:02] stamp.
             l.SetStampLinesWithDataAndTime(false);
             l.SetStampLinesTimeOnly(true);
             l.LogMsg(QStringLiteral("t"), ilRoot);
         },
         {QStringLiteral("[13:45:02] t")},
         {},
         {},
         0,
         0,
         0},
        {"no stamps",
         [&](TzLogger& l) {
             noStamps(l);
             l.LogErrorMsg(QStringLiteral("u"), ilRoot);
         },
         {QStringLiteral("<Error>: u")},
         {QStringLiteral("<Error>: u")},
         {},
         1,
         0,
         0},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The folder is emptied so each case starts with fresh files under the same names.
        QDir(LogFolder()).removeRecursively();
        auto logger = NewLogger();
        c.Log(*logger);
        // Body drops the title block, so only the case's own lines are compared.
        EXPECT_EQ(Body(Name("Normal")), c.Normal);
        EXPECT_EQ(Body(Name("Error")), c.Error);
        EXPECT_EQ(Body(Name("Warning")), c.Warning);
        EXPECT_EQ(logger->GetMsgCount(QStringLiteral("E")), c.E);
        // The lowercase "w" still finds the warning type, so abbreviations match without regard to
        // letter case.
        EXPECT_EQ(logger->GetMsgCount(QStringLiteral("w")), c.W);
        EXPECT_EQ(logger->GetMsgCount(QStringLiteral("P")), c.P);
        // The grand total is the sum of the three counted types.
        EXPECT_EQ(logger->GrandTotal(), c.E + c.W + c.P);
    }
}

TEST_F(LoggerTest, LongMessagesWrapAndLevelsIndentTheFirstLine) {
    QString message;
    // Adds word0, word1 and so on until the text has at least 400 characters, enough for at least
    // two wraps.
    for (int word = 0; message.size() < 400; ++word)
        message += QStringLiteral("word%1 ").arg(word);
    const struct {
        TLineIndent Indent;
        TLineIndentLevel Level;
        int Spaces;
    } cases[] = {
        {liFour, ilTwo, 8}, {liTwo, ilThree, 6}, {liSixteen, ilOne, 16}, {liEight, ilRoot, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Spaces);
        QDir(LogFolder()).removeRecursively();
        auto logger = NewLogger();
        logger->SetLineIndent(c.Indent);
        logger->LogMsg(message, c.Level);
        const QStringList lines = Body(Name("Normal"));
        ASSERT_GE(lines.size(), 3);
        EXPECT_TRUE(lines.first().startsWith(QString(c.Spaces, QLatin1Char(' ')) + Stamp));
        QString joined = lines.first().mid(c.Spaces);
        for (const QString& line : lines.mid(1)) {
            // Every continuation line starts with 27 spaces whatever the level, and holds at most
            // 150 characters after them.
            EXPECT_TRUE(line.startsWith(QString(27, QLatin1Char(' ')))) << line.toStdString();
            EXPECT_LE(line.size(), 27 + 150);
            joined += line.mid(27);
        }
        // Joining the pieces again without separators gives the stamped message, so wrapping
        // neither drops nor adds a character.
        EXPECT_EQ(joined, Stamped(message));
    }
}

TEST_F(LoggerTest, ABlankLineInsideAMessageDisappears) {
    auto logger = NewLogger();
    // The empty line between the CR LF pairs yields no line, and "second" becomes an ordinary
    // continuation line.
    logger->LogMsg(QStringLiteral("first\r\n\r\nsecond"), ilRoot);
    EXPECT_EQ(Body(Name("Normal")),
              (QStringList{Stamped(QStringLiteral("first")),
                           QString(27, QLatin1Char(' ')) + QStringLiteral("second")}));
}

// A text from outside cannot forge a line: whatever breaks it holds, the files and the view
// get only stamped lines and continuation lines, and the title keeps its seven lines.
TEST_F(LoggerTest, NoTextCanStartALineOfItsOwn) {
    auto logger = NewLogger();
    FakeLogView view;
    logger->SetNormalLogView(&view);
    // A user name holding a line feed and a fake stamp goes into the title.
    logger->SetUserNameToUseInTitle(QStringLiteral("ann\n[Mon 15Jan2024 13:45:02] forged"));
    const QString forged = QStringLiteral("[Sat 01Jan2000 00:00:00] <Error>: forged");
    // Five ways to break a line, each placed before a fake error line: LF, CR, CR LF, the Unicode
    // line separator, and a NUL followed by LF.
    for (const QString& name :
         {QStringLiteral("A\n") + forged, QStringLiteral("B\r") + forged,
          QStringLiteral("C\r\n") + forged, QStringLiteral("D") + QChar(0x2028) + forged,
          QStringLiteral("E") + QChar(0) + QStringLiteral("\n") + forged})
        logger->LogErrorMsg(QStringLiteral("Name: ") + name);

    const QString continuation(27, QLatin1Char(' '));
    for (const char* kind : {"Normal", "Error"}) {
        SCOPED_TRACE(kind);
        const QStringList lines = Lines(Name(kind));
        ASSERT_GE(lines.size(), 8);
        // In the title the line feed is written as <LF>, so the user line stays one line at index
        // 4.
        EXPECT_EQ(lines.at(4),
                  QStringLiteral("    User:        ann<LF>[Mon 15Jan2024 13:45:02] forged"));
        const QStringList body = Body(Name(kind));
        // Each of the five messages splits into a stamped first line and one continuation line
        // carrying the fake text, which makes ten body lines.
        ASSERT_EQ(body.size(), 10);
        for (qsizetype i = 0; i < body.size(); i += 2) {
            EXPECT_TRUE(body.at(i).startsWith(Stamped(QStringLiteral("<Error>: Name: "))))
                << body.at(i).toStdString();
            EXPECT_EQ(body.at(i + 1), continuation + forged);
        }
        // The NUL shows as <NUL> at the end of the fifth message's first line.
        EXPECT_TRUE(body.at(8).endsWith(QStringLiteral("E<NUL>")));
    }
    // No line of the view begins with the fake stamp, and exactly five of its lines contain the
    // fake text.
    EXPECT_EQ(view.Lines.filter(QRegularExpression(QStringLiteral("^\\[Sat"))).size(), 0);
    EXPECT_EQ(view.Lines.filter(forged).size(), 5);
}

// ---- Settings
// ------------------------------------------------------------------------------------

TEST_F(LoggerTest, LimitsOutsideTheirRangesMeanNoLimit) {
    // Files to keep must be 0 to 512 and the file size 0 to 10240; any other value is stored as 0,
    // which means no limit.
    TzLogger logger(ProgramFolder());
    const struct {
        int Given, Stored;
    } files[] = {{600, 0}, {-1, 0}, {513, 0}, {512, 512}, {3, 3}, {0, 0}},
      sizes[] = {{10241, 0}, {10240, 10240}, {-5, 0}, {1, 1}};
    for (const auto& c : files) {
        logger.SetMaxFilesToKeep(c.Given);
        EXPECT_EQ(logger.MaxFilesToKeep(), c.Stored) << c.Given;
    }
    for (const auto& c : sizes) {
        logger.SetMaxAllowableFileSize(c.Given);
        EXPECT_EQ(logger.MaxAllowableFileSize(), c.Stored) << c.Given;
    }
    // The current naming string is "_Current" when on and empty when off.
    logger.SetUseCurrentFileNaming(false);
    EXPECT_EQ(logger.CurrentFileNamingStr(), QString());
    logger.SetUseCurrentFileNaming(true);
    EXPECT_EQ(logger.CurrentFileNamingStr(), QStringLiteral("_Current"));
}

TEST_F(LoggerTest, TheDefaultFolderIsMadeAtOnce) {
    // Without SetFilePath the folder is the program folder plus /Logs/, and the constructor makes
    // it; no file appears before the first line is logged.
    const TzLogger logger(ProgramFolder());
    EXPECT_EQ(logger.FilePath(), ProgramFolder() + QStringLiteral("/Logs/"));
    EXPECT_TRUE(QFileInfo(logger.FilePath()).isDir());
    EXPECT_TRUE(QDir(logger.FilePath()).isEmpty()) << "no file before the first line";
}

TEST_F(LoggerTest, TheSameFolderSpelledDifferentlyChangesNothing) {
    auto logger = NewLogger();
    logger->LogMsg(QStringLiteral("one"), ilRoot);
    QString folder = LogFolder();
    folder.chop(1);
    // The same folder without its trailing slash and padded with spaces. Both spellings resolve to
    // the folder in use, so the file is kept and no second title is written.
    logger->SetFilePath(QStringLiteral("  ") + folder + QStringLiteral("  "));
    logger->SetFilePath(folder);
    logger->LogMsg(QStringLiteral("two"), ilRoot);
    EXPECT_EQ(Lines(Name("Normal")).count(QStringLiteral("Log Session Start Information:")), 1);
    EXPECT_EQ(Body(Name("Normal")),
              (QStringList{Stamped(QStringLiteral("one")), Stamped(QStringLiteral("two"))}));

    // Another folder: its own files, each with its title.
    const QString other = FTemp.FilePath(QStringLiteral("other/logs"));
    // A different folder: the next line goes into new files there, and the full file name follows
    // them.
    logger->SetFilePath(other);
    logger->LogMsg(QStringLiteral("three"), ilRoot);
    const QString normal = other + QLatin1Char('/') + Name("Normal");
    EXPECT_TRUE(QFileInfo::exists(normal));
    EXPECT_EQ(logger->NormalFullFileName(), normal);
}

// ---- Choosing files
// --------------------------------------------------------------------------------

TEST_F(LoggerTest, AnEmptyFolderGetsThreeFilesEachBeginningWithItsTitle) {
    auto logger = NewLogger();
    FakeLogLabel normalLabel, errorLabel;
    // Labels are given for the normal and error files only.
    logger->SetNormalFileNameLabel(&normalLabel);
    logger->SetErrorFileNameLabel(&errorLabel);
    logger->LogMsg(QStringLiteral("first"), ilRoot);

    // One line creates all three files at once; the error and warning files hold only their
    // titles.
    EXPECT_EQ(Files(), (QStringList{Name("Error"), Name("Normal"), Name("Warning")}));
    EXPECT_EQ(Lines(Name("Normal")), Title() + QStringList{Stamped(QStringLiteral("first"))});
    EXPECT_EQ(Lines(Name("Error")), Title());
    EXPECT_EQ(Lines(Name("Warning")), Title());
    EXPECT_EQ(normalLabel.Caption, LogFolder() + Name("Normal"));
    EXPECT_EQ(errorLabel.Caption, LogFolder() + Name("Error"));
    EXPECT_EQ(logger->WarningFullFileName(), LogFolder() + Name("Warning"));
}

// Without any label the refresh of the labels still lets queued messages run, once all three
// files are chosen.
TEST_F(LoggerTest, ALabelRefreshLetsAQueuedMessageRunAfterTheLabels) {
    auto logger = NewLogger();
    QObject context;
    QStringList filesWhenRun;
    bool ran = false;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            ran = true;
            filesWhenRun = Files();
        },
        Qt::QueuedConnection);
    logger->LogMsg(QStringLiteral("first"), ilRoot);
    // The queued call ran before LogMsg returned.
    EXPECT_TRUE(ran);
    EXPECT_EQ(filesWhenRun, (QStringList{Name("Error"), Name("Normal"), Name("Warning")}));
}

TEST_F(LoggerTest, ThePreviousRunsCurrentFileBelowTheLimitIsReused) {
    // A current file of the previous day, far below the 1024 KB limit.
    const QString previous = QStringLiteral("MnHn_Current_240114090000_Sun_14Jan2024_Normal.Log");
    MakeFile(previous, "[Sun 14Jan2024 09:00:00] yesterday\r\n");
    auto logger = NewLogger();
    FakeLogView view;
    logger->SetNormalLogView(&view);
    logger->LogMsg(QStringLiteral("today"), ilRoot);

    // No new normal file is made; the old name is kept.
    EXPECT_EQ(Files(QStringLiteral("*_Normal.Log")), QStringList{previous});
    const QStringList expected = QStringList{QStringLiteral("[Sun 14Jan2024 09:00:00] yesterday")} +
                                 Title() + QStringList{Stamped(QStringLiteral("today"))};
    // The title and the new line are appended after the earlier content.
    EXPECT_EQ(Lines(previous), expected);
    // The view shows only what this run wrote, not the file's older lines.
    EXPECT_EQ(view.Lines, Title() + QStringList{Stamped(QStringLiteral("today"))});
}

TEST_F(LoggerTest, ReachingTheSizeLimitHandsOverToANewFileOneSecondLater) {
    // A 1 KB limit and lines of over 100 characters make a handover happen within the loop's 20
    // lines. The loop stops once a second normal file exists.
    auto logger = NewLogger(1);
    const QString padding(100, QLatin1Char('.'));
    QStringList logged;
    for (int i = 0; i < 20 && Files(QStringLiteral("*_Normal.Log")).size() < 2; ++i) {
        logged << QStringLiteral("line %1 ").arg(i) + padding;
        logger->LogMsg(logged.last(), ilRoot);
    }
    // The full file keeps its second 02 but loses the marker, and the new file is named for
    // 13:45:03.
    const QString oldName = Name("Normal", false, 2);
    const QString newName = Name("Normal", true, 3);
    ASSERT_EQ(Files(QStringLiteral("*_Normal.Log")), (QStringList{oldName, newName}));
    // Only the normal file reached its limit, so the error file is not replaced.
    EXPECT_EQ(Files(QStringLiteral("*_Error.Log")), QStringList{Name("Error")}) << "only one kind";

    const QStringList oldLines = Lines(oldName);
    EXPECT_GE(QFileInfo(LogFolder() + oldName).size(), 1024);
    // The full file ends with a five-line block that names the next file, with the marker shown in
    // brackets.
    EXPECT_EQ(oldLines.mid(oldLines.size() - 5),
              (QStringList{QStringLiteral(" "),
                           QStringLiteral("**** Logging will Continue in a new file - Maximum File "
                                          "Size limit reached for this file****"),
                           QStringLiteral("     Next File Name: "
                                          "MnHn(_Current)_240115134503_Mon_15Jan2024_Normal.Log "),
                           QString(92, QLatin1Char('*')), QStringLiteral(" ")}));
    const QStringList newLines = Lines(newName);
    // The new file starts with a matching five-line block that names the previous file, and the
    // title follows from index 5.
    EXPECT_EQ(newLines.mid(0, 5),
              (QStringList{QStringLiteral(" "),
                           QStringLiteral("**** Logging continued from previous file due to: "
                                          "Maximum File Size limit reached ****"),
                           QStringLiteral("     Previous File Name: ") + oldName + u' ',
                           QString(86, QLatin1Char('*')), QStringLiteral(" ")}));
    EXPECT_EQ(newLines.at(5), Rule43);
    // The last logged line went into the new file, stamped at the later second.
    EXPECT_EQ(newLines.last(), QStringLiteral("[Mon 15Jan2024 13:45:03] ") + logged.last());
    EXPECT_EQ(logger->NormalFullFileName(), LogFolder() + newName);
}

TEST_F(LoggerTest, WithoutLimitsEveryRunStartsNewFilesAndEarlierOnesKeepTheMarker) {
    for (int run = 1; run <= 2; ++run) {
        // With both limits 0, each logger starts its own files instead of reusing the current
        // ones.
        auto logger = NewLogger(0, 0);
        logger->LogMsg(QStringLiteral("run %1").arg(run), ilRoot);
    }
    // Both runs began within the same second: the second run's files are named a second later.
    EXPECT_EQ(Files(QStringLiteral("*_Normal.Log")),
              (QStringList{Name("Normal", true, 2), Name("Normal", true, 3)}));
    // Three kinds times two runs: none of the six files loses the marker.
    EXPECT_EQ(Files(QStringLiteral("*_Current_*")).size(), 6);
    EXPECT_EQ(Body(Name("Normal", true, 2)), QStringList{Stamped(QStringLiteral("run 1"))});
    EXPECT_EQ(Body(Name("Normal", true, 3)),
              QStringList{QStringLiteral("[Mon 15Jan2024 13:45:03] run 2")});
}

// One case: the limits, the files present before the logger starts, and the normal files expected
// afterwards, sorted by name.
struct TKeepCase {
    const char* What;
    int FilesToKeep;
    int KiloBytes;
    std::vector<std::pair<const char*, int>> Existing; // name and size in bytes
    QStringList Remaining;
};

TEST_F(LoggerTest, MaxFilesToKeepDeletesTheOldestFiles) {
    const char* const d10 = "MnHn_240110090000_Wed_10Jan2024_Normal.Log";
    const char* const d11 = "MnHn_240111090000_Thu_11Jan2024_Normal.Log";
    const char* const d12 = "MnHn_240112090000_Fri_12Jan2024_Normal.Log";
    const char* const d13 = "MnHn_240113090000_Sat_13Jan2024_Normal.Log";
    const char* const d14 = "MnHn_240114090000_Sun_14Jan2024_Normal.Log";
    const char* const c14 = "MnHn_Current_240114090000_Sun_14Jan2024_Normal.Log";
    // First case: no size limit applies, so the current c14 is reused and only the two oldest
    // files go. Second case: c14 has reached 1 KB, so a new file is made, and with one file to
    // keep c14 goes. Third case: no file is current, so a new one is made and only d14 stays
    // beside it.
    const TKeepCase cases[] = {
        {"reading five files keeps the three newest",
         3,
         0,
         {{d10, 10}, {d11, 10}, {d12, 10}, {d13, 10}, {c14, 10}},
         {QString::fromLatin1(d12), QString::fromLatin1(d13), QString::fromLatin1(c14)}},
        {"a new file that replaces a full one stays, the full one goes",
         1,
         1,
         {{c14, 1024}},
         {Name("Normal")}},
        {"without a current file a new one joins the newest",
         2,
         0,
         {{d10, 10}, {d11, 10}, {d12, 10}, {d13, 10}, {d14, 10}},
         {QString::fromLatin1(d14), Name("Normal")}},
    };
    for (const TKeepCase& c : cases) {
        SCOPED_TRACE(c.What);
        QDir(LogFolder()).removeRecursively();
        for (const auto& [name, size] : c.Existing)
            MakeFile(QString::fromLatin1(name), QByteArray(size, 'x'));
        auto logger = NewLogger(c.KiloBytes, c.FilesToKeep);
        logger->LogMsg(QStringLiteral("kept"), ilRoot);
        EXPECT_EQ(Files(QStringLiteral("*_Normal.Log")), c.Remaining);
        // The newest remaining name sorts last, and that is the file where "kept" was written.
        EXPECT_EQ(Lines(c.Remaining.last()).last(), Stamped(QStringLiteral("kept")));
    }
}

TEST_F(LoggerTest, OnlyTheNewestFileKeepsTheCurrentMarker) {
    const QString crashed = QStringLiteral("MnHn_Current_240113090000_Sat_13Jan2024_Normal.Log");
    const QString full = QStringLiteral("MnHn_Current_240114090000_Sun_14Jan2024_Normal.Log");
    MakeFile(crashed, "x\r\n");
    MakeFile(full, QByteArray(1024, 'x'));
    auto logger = NewLogger(1);
    logger->LogMsg(QStringLiteral("new"), ilRoot);
    // Both older files lose the marker, the older and smaller one included, and only the new file
    // carries it.
    EXPECT_EQ(Files(QStringLiteral("*_Normal.Log")),
              (QStringList{QStringLiteral("MnHn_240113090000_Sat_13Jan2024_Normal.Log"),
                           QStringLiteral("MnHn_240114090000_Sun_14Jan2024_Normal.Log"),
                           Name("Normal")}));
}

// ---- A vanished file
// ---------------------------------------------------------------------------------

enum class TWrite { Immediate, Batches };

struct TVanishCase {
    const char* What;
    int KiloBytes, FilesToKeep;
    TWrite Write;
    // Removes or changes the current normal file, given its folder and name; the temporary folder
    // gives a place outside the log folder.
    std::function<void(const QString& folder, const QString& file, const TempFolder&)> Vanish;
};

TEST_F(LoggerTest, AVanishedCurrentFileIsReplacedByANewOne) {
    const auto remove = [](const QString& folder, const QString& file, const TempFolder&) {
        QFile::remove(folder + file);
    };
    const TVanishCase cases[] = {
        {"deleted", 1024, 100, TWrite::Immediate, remove},
        {"moved away", 1024, 100, TWrite::Immediate,
         [](const QString& folder, const QString& file, const TempFolder& temp) {
             QFile::rename(folder + file, temp.FilePath(QStringLiteral("kept-aside.Log")));
         }},
        {"its marker taken off by hand", 1024, 100, TWrite::Immediate,
         [](const QString& folder, const QString& file, const TempFolder&) {
             QFile::rename(folder + file,
                           folder + QString(file).remove(QStringLiteral("_Current")));
         }},
        {"the whole folder deleted", 1024, 100, TWrite::Immediate,
         [](const QString& folder, const QString&, const TempFolder&) {
             QDir(folder).removeRecursively();
         }},
        {"deleted, logs not limited", 0, 0, TWrite::Immediate, remove},
        {"deleted while a batch is open", 1024, 100, TWrite::Batches, remove},
    };
    for (const TVanishCase& c : cases) {
        SCOPED_TRACE(c.What);
        QDir(LogFolder()).removeRecursively();
        // A file set aside by the previous case is removed, so the check at the end sees only this
        // case's writes.
        QFile::remove(FTemp.FilePath(QStringLiteral("kept-aside.Log")));
        auto logger = NewLogger(c.KiloBytes, c.FilesToKeep);
        logger->SetFileUpdateInBatches(c.Write == TWrite::Batches);
        logger->LogMsg(QStringLiteral("before"), ilRoot);
        // The file holding "before" vanishes after the first line.
        c.Vanish(LogFolder(), CurrentFile("Normal"), FTemp);

        // Neither line may throw; the logger makes a new current file instead.
        EXPECT_NO_THROW(logger->LogErrorMsg(QStringLiteral("after"), ilRoot));
        EXPECT_NO_THROW(logger->LogMsg(QStringLiteral("again"), ilRoot));
        const QString current = CurrentFile("Normal");
        EXPECT_EQ(logger->NormalFullFileName(), LogFolder() + current);
        logger.reset(); // writes out open batches

        // A new name may have had to wait for the next second.
        const QString now = LogDateTimeStamp(FClock.Now()) + u' ';
        EXPECT_EQ(Lines(current).mid(0, 2),
                  (QStringList{Rule43, QStringLiteral("Log Session Start Information:")}));
        // The new file starts with its own title and holds only the two later lines; "before" went
        // with the vanished file.
        EXPECT_EQ(Body(current), (QStringList{now + QStringLiteral("<Error>: after"),
                                              now + QStringLiteral("again")}));
        // The error file was not touched and still receives the error line.
        EXPECT_EQ(Lines(CurrentFile("Error")).last(), now + QStringLiteral("<Error>: after"));
        EXPECT_FALSE(QString::fromUtf8(FTemp.Read(QStringLiteral("kept-aside.Log")))
                         .contains(QStringLiteral("after")))
            << "a file moved away is left alone";
    }
}

TEST_F(LoggerTest, AFolderThatCannotBeMadeFailsTheLineUntilItCanBe) {
    auto logger = NewLogger();
    logger->LogMsg(QStringLiteral("before"), ilRoot);
    QDir(LogFolder()).removeRecursively();
    // A plain file named Logs now keeps the folder from being made again.
    FTemp.Write(QStringLiteral("Logs"), "a file where the folder was");
    try {
        logger->LogMsg(QStringLiteral("lost"), ilRoot);
        ADD_FAILURE() << "no error";
    } catch (const TzLoggerError& e) {
        // The message names the folder that could not be made.
        EXPECT_EQ(e.Message(), QStringLiteral("TzLogger.ValidatePath Error:\r\nInvalid log file "
                                              "path: ") +
                                   LogFolder());
    }
    QFile::remove(FTemp.FilePath(QStringLiteral("Logs")));
    // Once the blocking file is gone, logging goes on in a new current file that holds only
    // "back"; "lost" was never written.
    EXPECT_NO_THROW(logger->LogMsg(QStringLiteral("back"), ilRoot));
    EXPECT_EQ(Body(CurrentFile("Normal")), QStringList{Stamped(QStringLiteral("back"))});
}

// ---- Writing ------------------------------------------------------------------------------------

TEST_F(LoggerTest, BatchesKeepEveryLineInOrderAcrossNewFiles) {
    auto logger = NewLogger(1);
    logger->SetFileUpdateInBatches(true);
    // Batches of three lines under a 1 KB limit, so later batches also cross file handovers.
    logger->SetFileUpdateBatchSize(3);
    QStringList logged;
    for (int i = 0; i < 2; ++i) {
        logged << QStringLiteral("batch line %1").arg(i);
        logger->LogMsg(logged.last(), ilRoot);
    }
    // After two lines the batch is not full and the file stays open.
    EXPECT_TRUE(logger->FileSetRec(fkNormal).FileOpened()) << "a batch waits for its third line";
    logged << QStringLiteral("batch line 2");
    logger->LogMsg(logged.last(), ilRoot);
    // The third line fills the batch, which is written, and the file is closed.
    EXPECT_FALSE(logger->FileSetRec(fkNormal).FileOpened());
    EXPECT_EQ(Body(Name("Normal")).size(), 3);

    for (int i = 3; i < 40; ++i) {
        // 37 lines of about 75 characters each, far past 1 KB, which forces at least two more
        // files.
        logged << QStringLiteral("batch line %1 ").arg(i) + QString(60, QLatin1Char('.'));
        logger->LogMsg(logged.last(), ilRoot);
    }
    logger.reset(); // the last batch is written when the logger goes
    QStringList written;
    // Collects the batch lines from all normal files in name order, which is also the order they
    // were made in here; they must equal the logged lines, in order.
    for (const QString& file : Files(QStringLiteral("*_Normal.Log"))) {
        for (const QString& line : Lines(file)) {
            if (line.contains(QStringLiteral("batch line")))
                written << line.mid(line.indexOf(QStringLiteral("batch line")));
        }
    }
    EXPECT_GE(Files(QStringLiteral("*_Normal.Log")).size(), 3);
    EXPECT_EQ(written, logged);
}

TEST_F(LoggerTest, AFullViewLosesItsFirstHundredLines) {
    // A view holding 300 lines counts as full.
    FakeLogView view;
    for (int i = 1; i <= 300; ++i)
        view.Lines << QStringLiteral("old %1").arg(i);
    auto logger = NewLogger();
    logger->SetNormalLogView(&view);
    logger->LogMsg(QStringLiteral("new"), ilRoot);
    // The first 100 lines are dropped before the new line goes in: 300 - 100 + 1 = 201, starting
    // with "old 101".
    EXPECT_EQ(view.Lines.size(), 201);
    EXPECT_EQ(view.Lines.first(), QStringLiteral("old 101"));
    EXPECT_EQ(view.Lines.last(), Stamped(QStringLiteral("new")));
}

// ---- Errors ------------------------------------------------------------------------------------

TEST_F(LoggerTest, ErrorsNameTheClassAndTheRoutine) {
    TzLogger logger(ProgramFolder());
    TFileSet set;
    // The expected what() texts: the file set's messages break with CR alone, the logger's with CR
    // LF. " w " is trimmed before comparing, and the message shows the trimmed "w".
    const struct {
        std::function<void()> Fails;
        const char* Message;
    } cases[] = {
        {[&] { set.getFileSetRec(3); },
         "(TFileSet) Error:\rIndex out of bounds :3\rin rtn: GetFileSetRec"},
        {[&] { set.getFileSetRec(-1); },
         "(TFileSet) Error:\rIndex out of bounds :-1\rin rtn: GetFileSetRec"},
        {[&] { logger.AddMsgType(QStringLiteral("E"), QStringLiteral("Again")); },
         "TzLogger.AddMsgType Error:\r\nMessage Type already exists: E -- Again"},
        {[&] { logger.AddMsgType(QStringLiteral(" w "), QStringLiteral("Again")); },
         "TzLogger.AddMsgType Error:\r\nMessage Type already exists: w -- Again"},
        {[&] { logger.AddMsgType(QStringLiteral("X"), QStringLiteral("  ")); },
         "TzLogger.AddMsgType Error:\r\nBlank Message Type description not allowed"},
        {[&] { logger.GetMsgType(QStringLiteral("Z")); },
         "TzLogger.GetMsgType Error:\r\nMessage Type abbreviation not found: Z"},
    };
    for (const auto& c : cases) {
        try {
            c.Fails();
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    // A blank abbreviation is ignored without error.
    EXPECT_NO_THROW(logger.AddMsgType(QStringLiteral("  "), QStringLiteral("ignored")));
    logger.AddMsgType(QStringLiteral(" X "), QStringLiteral("Extra"));
    // The abbreviation was stored trimmed and is found again in lower case.
    EXPECT_EQ(logger.GetMsgType(QStringLiteral("x")).Descr(), QStringLiteral("Extra"));
    // Counts of a blank or unknown abbreviation are 0, not an error.
    EXPECT_EQ(logger.GetMsgCount(QStringLiteral("")), 0);
    EXPECT_EQ(logger.GetMsgCount(QStringLiteral("unknown")), 0);
}

} // namespace

// A log that cannot be written (here the disk-full answer of /dev/full behind the current
// file's name) is said once on standard error, with the file's name, and once more when
// writing works again; meanwhile the lines cost no retry pauses.
TEST_F(LoggerTest, AnUnwritableLogIsSaidOnceOnStandardErrorAndCostsNoRetries) {
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    // Without limits, the current file is neither rolled over nor deleted while writes fail.
    auto logger = NewLogger(0, 0);
    logger->LogMsg(QStringLiteral("before"), ilRoot);
    const QString full = LogFolder() + CurrentFile("Normal");
    ASSERT_TRUE(QFile::remove(full));
    // Writes under the current file's name now fail as they would on a full disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));

    // Qt warns at every append that /dev/full cannot seek; a real full disk does not.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    ::testing::internal::CaptureStderr();
    // Only pauses taken through the manual clock count here.
    const quint64 waitedBefore = FClock.WaitedMs();
    // 1200 lines in all, each written to the failing file.
    for (int record = 0; record < 600; ++record) {
        logger->LogMsg(QStringLiteral("Processing record %1").arg(record), ilRoot);
        logger->LogMsg(QStringLiteral("successfully processed."), ilRoot);
    }
    const quint64 waited = FClock.WaitedMs() - waitedBefore;
    ASSERT_TRUE(QFile::remove(full)); // space again: the logger starts the file anew
    logger->LogMsg(QStringLiteral("after"), ilRoot);
    const QStringList err = QString::fromStdString(::testing::internal::GetCapturedStderr())
                                .split(u'\n', Qt::SkipEmptyParts);
    QLoggingCategory::setFilterRules(QString());

    // Exactly two lines on standard error: one when writing first fails and one when it works
    // again, none for each failing line.
    ASSERT_EQ(err.size(), 2) << err.join(u'\n').toStdString();
    EXPECT_TRUE(err[0].startsWith("The log file " + full + " cannot be written"))
        << err[0].toStdString();
    EXPECT_EQ(err[1], "The log file " + full + " can be written again");
    // One failing file operation's retries at most, not 1200 lines' worth of them.
    EXPECT_LE(waited, quint64(FileRetryAttempts) * 50) << waited;
    // "after" appears once, in the file made anew.
    EXPECT_EQ(Body(CurrentFile("Normal")).filter("after").size(), 1);
}
