// Tests of the folder routines.
#include "util/filrtns.h"

#include "manual_clock.h"
#include "temp_folder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Puts the process's current folder back when it goes.
class ScopedCurrentDir {
public:
    // The previous folder is saved before switching so the destructor can restore it. Copying is
    // deleted so only one object restores it.
    explicit ScopedCurrentDir(const QString& dir) : FPrevious(QDir::currentPath()) {
        QDir::setCurrent(dir);
    }
    ~ScopedCurrentDir() { QDir::setCurrent(FPrevious); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    QString FPrevious;
};

// --- Folders -------------------------------------------------------------------------------

TEST(UtilFile, DirExistsOnlyForFolders) {
    // Accepts the folder with or without a trailing slash; a file, a missing name and an empty
    // path all fail.
    const TempFolder temp;
    temp.Write(QStringLiteral("file.txt"), "x");
    EXPECT_TRUE(DirExists(temp.Path()));
    EXPECT_TRUE(DirExists(temp.Path() + QStringLiteral("/")));
    EXPECT_FALSE(DirExists(temp.FilePath(QStringLiteral("file.txt"))));
    EXPECT_FALSE(DirExists(temp.FilePath(QStringLiteral("missing"))));
    EXPECT_FALSE(DirExists(QString()));
}

// One MkMultiDir scenario, run in a fresh temporary folder that holds file.txt and is made the
// current folder.
struct TMkDirCase {
    const char* Name;
    const char* Existing; // folder made before the call, "" for none
    const char* Path;     // "{T}" stands for the temporary folder; relative paths start there
    bool Result;
    const char* MustExist;    // "" when nothing is required
    const char* MustNotExist; // "" when nothing is forbidden
};

// Relative paths succeed only when their first level already exists. Prefixing "/" to the absolute
// temporary path gives a leading double slash, which is refused as a network path and creates
// nothing.
const TMkDirCase MkDirCases[] = {
    {"creates the missing levels", "a", "{T}/a/b/c", true, "a/b/c", ""},
    {"a trailing slash changes nothing", "a", "{T}/a/b/c/", true, "a/b/c", ""},
    {"creates every level below the first", "", "{T}/x/y", true, "x/y", ""},
    {"an existing path is fine", "a/b", "{T}/a/b", true, "a/b", ""},
    {"doubled slashes inside are harmless", "", "{T}/p//q", true, "p/q", ""},
    {"relative, first level present", "rel", "rel/sub/leaf", true, "rel/sub/leaf", ""},
    {"relative, first level missing", "", "gone/sub", false, "", "gone"},
    {"single relative level present", "solo", "solo", true, "solo", ""},
    {"single relative level missing", "", "solo", false, "", "solo"},
    {"network path", "", "/{T}/net/share", false, "", "net"},
    {"a level that is a file", "", "{T}/file.txt/sub", false, "", "file.txt/sub"},
};

TEST(UtilFile, MkMultiDirCreatesEachLevel) {
    for (const TMkDirCase& c : MkDirCases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own folder, so folders made by one case cannot satisfy another.
        const TempFolder temp;
        temp.Write(QStringLiteral("file.txt"), "x");
        // An empty Existing string starts with its terminating zero, so the check skips it.
        if (*c.Existing) {
            ASSERT_TRUE(QDir(temp.Path()).mkpath(QString::fromUtf8(c.Existing)));
        }
        // Declared after temp, so it is destroyed first: the current folder is restored before the
        // temporary folder is removed.
        const ScopedCurrentDir cwd(temp.Path());
        // Only "{T}" is replaced; relative paths are left as they are and resolve against the
        // current folder.
        const QString path = QString::fromUtf8(c.Path).replace(QStringLiteral("{T}"), temp.Path());

        EXPECT_EQ(MkMultiDir(path), c.Result);
        if (*c.MustExist) {
            EXPECT_TRUE(QFileInfo(temp.FilePath(QString::fromUtf8(c.MustExist))).isDir());
        }
        if (*c.MustNotExist) {
            EXPECT_FALSE(QFileInfo::exists(temp.FilePath(QString::fromUtf8(c.MustNotExist))));
        }
    }
}

// --- The text file -------------------------------------------------------------------------

class UtilTextFile : public ::testing::Test {
protected:
    QString PathOf(const char* name) const { return FTemp.FilePath(QString::fromUtf8(name)); }

    // Members are destroyed in reverse order, so FFile is destroyed before the folder it may write
    // into.
    TempFolder FTemp;
    TTextFile FFile;
};

// Rewrite drops the old contents. Each Writeln, even an empty one, adds UTF-8 text followed by CR
// LF.
TEST_F(UtilTextFile, RewriteWritesUtf8LinesEndingInCrLf) {
    FTemp.Write(QStringLiteral("log.txt"), "old contents that must go\r\n");
    FFile.Assign(PathOf("log.txt"));
    FFile.Rewrite();
    FFile.Writeln(QStringLiteral("first"));
    FFile.Writeln(QString::fromUtf8("zweite Zeile: \xC3\xBC \xE2\x82\xAC"));
    FFile.Writeln(QString());
    FFile.Close();
    EXPECT_EQ(FFile.IOResult(), ioSuccess);
    EXPECT_EQ(FTemp.Read(QStringLiteral("log.txt")),
              QByteArray("first\r\nzweite Zeile: \xC3\xBC \xE2\x82\xAC\r\n\r\n"));
}

// Append keeps the existing lines. On a missing file it reports ioFileNotFound and creates
// nothing.
TEST_F(UtilTextFile, AppendAddsToAnExistingFileOnly) {
    FTemp.Write(QStringLiteral("log.txt"), "one\r\n");
    FFile.Assign(PathOf("log.txt"));
    FFile.Append();
    EXPECT_EQ(FFile.IOResult(), ioSuccess);
    FFile.Writeln(QStringLiteral("two"));
    FFile.Close();
    EXPECT_EQ(FTemp.Read(QStringLiteral("log.txt")), QByteArray("one\r\ntwo\r\n"));

    FFile.Assign(PathOf("missing.txt"));
    FFile.Append();
    EXPECT_EQ(FFile.IOResult(), ioFileNotFound);
    EXPECT_FALSE(QFileInfo::exists(PathOf("missing.txt")));
}

// Each case starts from a new, unassigned TTextFile, so only the failure of the operation under
// test is seen.
TEST_F(UtilTextFile, EachOperationReportsItsOwnFailure) {
    const struct {
        const char* Name;
        std::function<void(TTextFile&)> Operation;
        int Code;
    } cases[] = {
        {"rewrite without a name", [](TTextFile& f) { f.Rewrite(); }, ioFileNotAssigned},
        {"write before opening", [](TTextFile& f) { f.Writeln(QStringLiteral("x")); },
         ioFileNotOpen},
        {"close before opening", [](TTextFile& f) { f.Close(); }, ioFileNotOpen},
        {"rewrite in a missing folder",
         [this](TTextFile& f) {
             f.Assign(PathOf("no/such/log.txt"));
             // Reading the code here clears anything Assign left, so the code checked afterwards
             // comes from Rewrite alone.
             f.IOResult();
             f.Rewrite();
         },
         ioPathNotFound},
        {"rewrite of a folder",
         [this](TTextFile& f) {
             f.Assign(FTemp.Path());
             f.IOResult();
             f.Rewrite();
         },
         ioAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextFile file;
        c.Operation(file);
        EXPECT_EQ(file.IOResult(), c.Code);
        EXPECT_EQ(file.IOResult(), ioSuccess) << "reading the code resets it";
    }
}

// /dev/full opens, but every write to it fails for lack of space.
TEST_F(UtilTextFile, CloseReportsLinesThatCouldNotBeWritten) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    FFile.Assign(QStringLiteral("/dev/full"));
    FFile.Rewrite();
    ASSERT_EQ(FFile.IOResult(), ioSuccess);
    FFile.Writeln(QStringLiteral("lost on a full disk"));
    // The Writeln's code is read and dropped, so the ioDiskWriteError checked next comes from
    // Close; the file is closed even so.
    FFile.IOResult();
    FFile.Close();
    EXPECT_EQ(FFile.IOResult(), ioDiskWriteError);
    EXPECT_FALSE(FFile.IsOpen());
}

// Assigning a new name to an open file writes out its lines to the old file first, and destroying
// an open file does the same.
TEST_F(UtilTextFile, RebindingOrDroppingAnOpenFileKeepsItsLines) {
    FFile.Assign(PathOf("a.txt"));
    FFile.Rewrite();
    FFile.Writeln(QStringLiteral("kept in a"));
    FFile.Assign(PathOf("b.txt"));
    EXPECT_EQ(FFile.IOResult(), ioSuccess);
    EXPECT_EQ(FTemp.Read(QStringLiteral("a.txt")), QByteArray("kept in a\r\n"));
    {
        TTextFile dropped;
        dropped.Assign(PathOf("c.txt"));
        dropped.Rewrite();
        dropped.Writeln(QStringLiteral("kept in c"));
    }
    EXPECT_EQ(FTemp.Read(QStringLiteral("c.txt")), QByteArray("kept in c\r\n"));
}

// --- Retrying operations -------------------------------------------------------------------

// A handle whose operations fail with the scripted codes (or throw), then succeed; it notes
// every call with the tick count at which it came.
class ScriptedTextFile final : public ITextFile {
public:
    // A script entry that makes the call throw instead of setting a code.
    static constexpr int Throw = -1;

    // Codes are used one per call, in order; once the list runs out, every call succeeds.
    explicit ScriptedTextFile(std::vector<int> failures) : FFailures(std::move(failures)) {}

    void Assign(const QString& fileName) override { Call(QStringLiteral("Assign ") + fileName); }
    void Rewrite() override { Call(QStringLiteral("Rewrite")); }
    void Append() override { Call(QStringLiteral("Append")); }
    void Writeln(const QString& text) override { Call(QStringLiteral("Writeln ") + text); }
    void Close() override { Call(QStringLiteral("Close")); }
    // Returns the last code and clears it, as TTextFile does.
    int IOResult() override {
        const int code = FCode;
        FCode = 0;
        return code;
    }

    QStringList FCalls;
    std::vector<quint32> FCallTicks;

private:
    // The call and its tick are recorded before the script is read, so a call that throws is still
    // counted.
    void Call(const QString& what) {
        FCalls.append(what);
        // Reads whichever clock is installed, so waits on the manual clock show up as gaps between
        // ticks.
        FCallTicks.push_back(platform::Clock().TickCount());
        const int code = FNext < FFailures.size() ? FFailures[FNext++] : 0;
        if (code == Throw)
            throw std::runtime_error("scripted failure");
        FCode = code;
    }

    std::vector<int> FFailures;
    size_t FNext = 0;
    int FCode = 0;
};

// One retrying routine, paired with the call each of its attempts must make.
struct TRetryCase {
    const char* Expected; // the call every attempt makes
    std::function<bool(ITextFile&)> Routine;
};

// The same tests run all five routines, so they must share the same retry behaviour.
const TRetryCase RetryCases[] = {
    {"Assign /logs/a.txt", [](ITextFile& f) { return AssignFileRetry(f, "/logs/a.txt"); }},
    {"Rewrite", [](ITextFile& f) { return RewriteFileRetry(f); }},
    {"Append", [](ITextFile& f) { return AppendFileRetry(f); }},
    {"Writeln the whole line", [](ITextFile& f) { return WritelnRetry(f, "the whole line"); }},
    {"Close", [](ITextFile& f) { return CloseFileRetry(f); }},
};

class UtilRetry : public ::testing::Test {
protected:
    void SetUp() override { FClock.SetWaitStep(6); } // one clock wait per 5 ms pause

    ManualClock FClock;
    // Built after FClock and destroyed before it, so the clock is installed only while it exists.
    platform::ScopedClock FScopedClock{FClock};
};

// Two failures give three identical calls with a wait after each failure, and each gap is longer
// than 5 ticks.
TEST_F(UtilRetry, SucceedsAfterTwoFailuresWithTwoPauses) {
    for (const TRetryCase& c : RetryCases) {
        SCOPED_TRACE(c.Expected);
        const int waitsBefore = FClock.WaitCount();
        ScriptedTextFile file({ioAccessDenied, ioDiskWriteError});

        EXPECT_TRUE(c.Routine(file));
        EXPECT_EQ(FClock.WaitCount() - waitsBefore, 2);
        const QString expected = QString::fromUtf8(c.Expected);
        EXPECT_EQ(file.FCalls, QStringList({expected, expected, expected}));
        ASSERT_EQ(file.FCallTicks.size(), 3u);
        EXPECT_GT(file.FCallTicks[1] - file.FCallTicks[0], 5u);
        EXPECT_GT(file.FCallTicks[2] - file.FCallTicks[1], 5u);
    }
}

// Twenty failures are scripted, but only ten attempts are made. At 6 ms per wait, ten waits give
// at least 60 ms.
TEST_F(UtilRetry, GivesUpAfterTenAttemptsEachFollowedByAPause) {
    for (const TRetryCase& c : RetryCases) {
        SCOPED_TRACE(c.Expected);
        const quint64 waitedBefore = FClock.WaitedMs();
        ScriptedTextFile file(std::vector<int>(20, ioAccessDenied));

        EXPECT_FALSE(c.Routine(file));
        EXPECT_EQ(file.FCalls.size(), 10);
        EXPECT_GE(FClock.WaitedMs() - waitedBefore, 60u) << "ten pauses, the last one too";
    }
}

// Each throw counts as a failed attempt followed by a pause, and the third call succeeds.
TEST_F(UtilRetry, AnOperationThatThrowsIsAFailedAttempt) {
    ScriptedTextFile file({ScriptedTextFile::Throw, ScriptedTextFile::Throw});
    EXPECT_TRUE(WritelnRetry(file, QStringLiteral("line")));
    EXPECT_EQ(file.FCalls.size(), 3);
    EXPECT_EQ(FClock.WaitCount(), 2);
}

// With each wait taking its full time-out, at least 50 ms means ten pauses of at least 5 ms each.
TEST_F(UtilRetry, RealFilesThatCannotBeOpenedFailAfterFiftyMilliseconds) {
    const TempFolder temp;
    const struct {
        const char* Name;
        QString Path;
        std::function<bool(ITextFile&)> Open;
    } cases[] = {
        {"missing folder", temp.FilePath(QStringLiteral("none/log.txt")), RewriteFileRetry},
        {"a folder", temp.Path(), RewriteFileRetry},
        {"append to a missing file", temp.FilePath(QStringLiteral("log.txt")), AppendFileRetry},
    };
    FClock.SetWaitStep(-1); // each wait takes its whole time-out, as an idle system does
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextFile file;
        // Assigning a name never fails; errors appear only when the file is opened.
        ASSERT_TRUE(AssignFileRetry(file, c.Path));
        const quint64 waitedBefore = FClock.WaitedMs();

        EXPECT_FALSE(c.Open(file));
        EXPECT_GE(FClock.WaitedMs() - waitedBefore, 50u);
        EXPECT_FALSE(file.IsOpen());
        // A file that never opened makes Writeln and Close fail as well, again after retrying.
        EXPECT_FALSE(WritelnRetry(file, QStringLiteral("nowhere to go")));
        EXPECT_FALSE(CloseFileRetry(file));
    }
    // The failed Append created no log file.
    EXPECT_FALSE(QFileInfo::exists(temp.FilePath(QStringLiteral("log.txt"))));
}

// Every step succeeds on its first attempt, so no wait is made.
TEST_F(UtilRetry, RealFileRoundTrip) {
    const TempFolder temp;
    const QString path = temp.FilePath(QStringLiteral("run.log"));
    TTextFile file;
    ASSERT_TRUE(AssignFileRetry(file, path));
    ASSERT_TRUE(RewriteFileRetry(file));
    ASSERT_TRUE(WritelnRetry(file, QStringLiteral("start")));
    ASSERT_TRUE(CloseFileRetry(file));
    ASSERT_TRUE(AppendFileRetry(file));
    ASSERT_TRUE(WritelnRetry(file, QStringLiteral("end")));
    ASSERT_TRUE(CloseFileRetry(file));
    EXPECT_EQ(temp.Read(QStringLiteral("run.log")), QByteArray("start\r\nend\r\n"));
    EXPECT_EQ(FClock.WaitCount(), 0);
}

} // namespace
