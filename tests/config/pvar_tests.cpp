// Tests of the project variables and the shared block.
#include "config/JexGLB.h"
#include "config/JexPVAR.h"

#include "listening_window.h"
#include "platform/bus.h"
#include "platform/ui.h"
#include "scripted_ui.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Cursor = platform::IUserInterface::Cursor;

// Size of the block file on disk: the tests expect MemLength bytes of value followed by one zero
// byte, so BlockBytes is MemLength plus one.
constexpr int BlockBytes = 13337;
// Value length that TShareStr reports for a block made with size 6668. A fresh block holds this
// many bytes of hash fill.
constexpr int MemLength = 13336;

// A short text as the family's programs write it: length byte, then the bytes.
void PutText(QByteArray& record, int offset, const QByteArray& bytes) {
    // The length goes into one byte, so callers keep texts at 255 bytes or fewer. Replacing an
    // equal count overwrites in place and leaves the record size unchanged. Example:
    // PutText(record, 513, "U42") sets byte 513 to 3 and bytes 514 to 516 to "U42".
    record[offset] = char(bytes.size());
    record.replace(offset + 1, bytes.size(), bytes);
}

// Writes the lowest byte first by shifting right eight bits per step. A negative value keeps its
// sign bits under the shift, so LittleEndian(-2, 2) gives FE FF and LittleEndian(0x01020304, 4)
// gives 04 03 02 01.
QByteArray LittleEndian(qint64 value, int size) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// Repeats the pair '#' and zero byte. An odd count drops the last byte, so HashFill(5) is the four
// bytes "#\0#\0".
QByteArray HashFill(int bytes) {
    QByteArray fill;
    for (int i = 0; i < bytes / 2; ++i)
        fill.append("#\0", 2);
    return fill;
}

// A program folder and a data folder, a scripted user interface and a block of its own per
// test in the test program's session folder.
class ProjectVarTest : public ::testing::Test {
protected:
    // Runs before each test. The static counter gives every test, and every case that bumps it, a
    // fresh branch id such as "T1" or "T2", so no block in the shared bus folder carries over
    // between them.
    ProjectVarTest()
        : FExePath(FTemp.FilePath(QStringLiteral("prog/"))),
          FDataPath(FTemp.FilePath(QStringLiteral("data/"))),
          FBrnID(QStringLiteral("T%1").arg(++GBlockCount)) {
        // Both folder paths end in a slash, which later concatenations such as MainIniFileName
        // rely on.
        QDir().mkpath(FExePath);
        QDir().mkpath(FDataPath);
        RegisterShareMemoryMessage();
        // TerminateRequested and GlbApplicationHandle are program globals. They are reset here and
        // in the destructor so one test's end state cannot leak into the next.
        TerminateRequested = false;
        MainIniFileName = FExePath + QStringLiteral("TAVL") + QStringLiteral(".ini");
        GlbApplicationHandle = 0;
    }
    ~ProjectVarTest() override {
        // Releasing ProjectVar lets its block go. The first test shows that the last user removes
        // the block file and its mutex file.
        ProjectVar.reset();
        TerminateRequested = false;
        GlbApplicationHandle = 0;
    }

    // The block's name. The block file adds ".shm" to it and the mutex file adds "Mutex.mutex",
    // both in the default bus folder.
    QString BlockName() const {
        return QStringLiteral("Jex_Global_Variable_File_") + FBrnID + QStringLiteral(".PVR");
    }
    QString BlockFile() const {
        return platform::DefaultBusFolder() + QLatin1Char('/') + BlockName() +
               QStringLiteral(".shm");
    }
    QByteArray BlockOnDisk() const {
        QFile file(BlockFile());
        // An absent file reads as an empty array rather than failing the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void CreateProjectVar() {
        ProjectVar = std::make_unique<tProjectVar>(FBrnID);
        // ExePath is assigned only after the constructor returns.
        ProjectVar->ExePath = FExePath;
    }

    // The installation as the setup leaves it.
    void WriteInstallation() const {
        // The files use CRLF endings and the data path keeps its final slash. The BrnID of -7 here
        // is what the tests later find at offset 2312.
        FTemp.Write(QStringLiteral("prog/TAVL.INI"),
                    "[DATA]\r\npath=" + FDataPath.toUtf8() + "\r\n");
        FTemp.Write(QStringLiteral("data/TAVLSys.ini"), "[Branches]\r\nBrnID=-7\r\n");
        FTemp.Write(QStringLiteral("prog/Version.INI"),
                    "[Version]\r\nVersionNo=2016.003\r\nUpdateNo=12\r\n");
    }

    // Another program of the family writes the record into the block.
    void PeerWrites(const QByteArray& record) const {
        // The record goes through a file because the peer process takes its bytes by path. The
        // other arguments are the bus folder, the block name, the block size and write offset 0.
        const QString bytes = FTemp.Write(QStringLiteral("record.bin"), record);
        QProcess peer;
        peer.start(QStringLiteral(TAVL_SHM_PEER_EXE),
                   {QStringLiteral("write"), platform::DefaultBusFolder(), BlockName(),
                    QString::number(BlockBytes), QStringLiteral("0"), bytes});
        // The peer gets twenty seconds to finish, and its standard error is shown if it exits with
        // a failure.
        ASSERT_TRUE(peer.waitForFinished(20000));
        ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        // The peer reports "created": the block exists before the test's own object opens it,
        // which is why that object is later expected not to hold the mutex.
        EXPECT_EQ(peer.readAllStandardOutput().trimmed(), QByteArray("created"));
    }

    // Inline static, so the count goes on across all tests of the program, which share one bus
    // folder.
    static inline int GBlockCount = 0;
    TempFolder FTemp;
    QString FExePath;
    QString FDataPath;
    QString FBrnID;
    ScriptedUserInterface FUi;
    // Installs FUi as the interface for the test's lifetime. It is declared after FUi, so it is
    // built after it and destroyed before it.
    platform::ScopedUserInterface FUiScope{FUi};
};

TEST_F(ProjectVarTest, ANewBlockIsFilledWithHashesAndAnExistingOneIsLeftAlone) {
    const QString mutexFile = platform::DefaultBusFolder() + QLatin1Char('/') + BlockName() +
                              QStringLiteral("Mutex.mutex");
    // The first object on a new name makes the block and its mutex file, and it holds the mutex.
    auto first = std::make_unique<TShareStr>(BlockName(), 6668);
    EXPECT_EQ(first->GetMemLength(), MemLength);
    EXPECT_TRUE(first->HoldsMutex());
    EXPECT_TRUE(QFile::exists(mutexFile));
    EXPECT_EQ(first->GetValue(), HashFill(MemLength));
    // The file holds the whole hash fill plus one trailing zero byte, BlockBytes in all.
    EXPECT_EQ(BlockOnDisk(), HashFill(MemLength) + QByteArray(1, '\0'));
    // A value longer than the block stops at its length.
    first->SetValue(QByteArray(MemLength + 10, 'v'));
    EXPECT_EQ(first->GetValue(), QByteArray(MemLength, 'v'));

    // A second object on the same name finds the block already made, leaves its contents as they
    // are and does not hold the mutex.
    auto again = std::make_unique<TShareStr>(BlockName(), 6668);
    EXPECT_FALSE(again->HoldsMutex());
    // Dropping the creator while another user remains keeps both the block and the mutex file.
    first.reset();
    EXPECT_EQ(BlockOnDisk(), QByteArray(MemLength, 'v') + QByteArray(1, '\0'))
        << "the block stays while a program uses it";
    EXPECT_TRUE(QFile::exists(mutexFile));
    again.reset();
    EXPECT_FALSE(QFile::exists(BlockFile())) << "the last user removes the block";
    EXPECT_FALSE(QFile::exists(mutexFile)) << "and its mutex";

    // Without a branch id from the command line nothing stands between the name's two parts.
    const tProjectVar unnamed{QString()};
    // The object above is const and lives to the end of the test, so its block file still exists
    // when checked.
    EXPECT_TRUE(QFile::exists(platform::DefaultBusFolder() +
                              QStringLiteral("/Jex_Global_Variable_File_.PVR.shm")));
}

TEST_F(ProjectVarTest, ABlockOrMutexThatCannotBeMadeRaisesTheFamilysText) {
    const struct {
        const char* Obstacle;
        const char* Expected;
    } cases[] = {
        {".shm", "Unable to create shared memory. Error #21."},
        {"Mutex.mutex", "Cannot create mutex. Error #21."},
    };
    for (const auto& c : cases) {
        // Each case blocks one of the two files with a folder of its name. The cleanup at the end
        // of the loop removes that folder and any block file made before the failure, so the next
        // case starts with neither.
        const QString name = BlockName() + QString::fromLatin1(c.Obstacle);
        // A folder where the file must go: the system refuses it as "is a directory" (21).
        ASSERT_TRUE(QDir().mkpath(platform::DefaultBusFolder() + QLatin1Char('/') + name));
        try {
            TShareStr block(BlockName(), 6668);
            ADD_FAILURE() << "no error for " << c.Obstacle;
        } catch (const TShareStrError& e) {
            EXPECT_STREQ(e.what(), c.Expected);
        }
        QDir(platform::DefaultBusFolder() + QLatin1Char('/') + name).removeRecursively();
        QFile::remove(BlockFile());
    }
}

TEST_F(ProjectVarTest, SavePvarLaysOutEveryFieldAndAnnouncesIt) {
    // The listener is opened before the save so it catches the message that SavePvar sends.
    ListeningWindow listener;
    QString error;
    ASSERT_TRUE(listener.Open(error)) << error.toStdString();

    CreateProjectVar();
    tProjectVar& pv = *ProjectVar;
    pv.Passed = true;
    pv.PgmNameWoExe = QStringLiteral("tavlweb");
    pv.SubSystemName = QStringLiteral("Sub");
    pv.UserId = QStringLiteral("U42");
    pv.AuthStr = QStringLiteral("AUTH");
    pv.UserFirstName = QString::fromUtf8("Zo\xC3\xAB"); // ë is 0xEB
    pv.UserLastName = QString::fromUtf8("\xE2\x82\xAC"
                                        "uro"); // € is 0x80
    pv.ExePath = QStringLiteral("/only/in/memory/");
    // A 300-character data path checks the cut to 255 bytes in its 256-byte slot, whose length
    // byte becomes 0xFF.
    pv.DataPath = QString(300, QLatin1Char('d'));
    pv.PassedString1 = QString::fromUtf8("\xE6\x97\xA5\xF0\x9F\x98\x80"); // no single byte
    pv.PassedSmallInt1 = -2;
    pv.PassedLongInt1 = 0x01020304;
    pv.BrnID = -7;
    pv.BrnName = QStringLiteral("Branch");
    pv.Product = QStringLiteral("QIV");
    pv.Version = QStringLiteral("2016.003");
    pv.UpdateNo = QStringLiteral("12");
    // The application handle travels as the message's LParam, as checked below.
    GlbApplicationHandle = 4242;
    pv.SavePvar();

    const QByteArray raw = BlockOnDisk();
    ASSERT_EQ(raw.size(), BlockBytes);
    // Texts sit in 256-byte slots of length byte plus bytes, starting at 1 (1, 257, 513, up to
    // 2049). The slot at 1537 is left out, and the path set in ExePath must not appear anywhere in
    // the block. Then come 2306 for the two-byte small int, 2308 for the long int and 2312 for
    // BrnID. Slots resume at 2316: Product sits nine slots on at 4620, Version at 4876 and
    // UpdateNo at 5132.
    const struct {
        int Offset;
        QByteArray Bytes;
    } cases[] = {
        {0, QByteArray(1, '\1')},
        {1, QByteArray("\x07tavlweb")},
        {257, QByteArray("\x03Sub")},
        {513, QByteArray("\x03U42")},
        {769, QByteArray("\x04"
                         "AUTH")},
        {1025, QByteArray("\x03Zo\xEB")},
        {1281, QByteArray("\x04\x80uro")},
        {1793, QByteArray(1, '\xFF') + QByteArray(255, 'd')}, // cut to 255
        {2049, QByteArray("\x02??")},
        {2306, LittleEndian(-2, 2)},
        {2308, LittleEndian(0x01020304, 4)},
        {2312, LittleEndian(-7, 4)},
        {2316, QByteArray("\x06"
                          "Branch")},
        {2316 + 9 * 256, QByteArray("\x03QIV")},
        {4876, QByteArray("\x08"
                          "2016.003")},
        {5132, QByteArray("\x02"
                          "12")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw.mid(c.Offset, c.Bytes.size()).toHex(), c.Bytes.toHex()) << c.Offset;
    EXPECT_FALSE(raw.contains("/only/in/memory/"));
    // Nothing is written from offset 6668 on, so the tail keeps the hash fill the new block
    // started with.
    EXPECT_EQ(raw.mid(6668), HashFill(MemLength - 6668) + QByteArray(1, '\0'));

    // Exactly one message reaches the listener: msgRefreshShareData with WParam 0 and the
    // application handle as LParam.
    ASSERT_TRUE(listener.WaitForMessage());
    const QList<platform::TMsg>& received = listener.Received;
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].Msg, msgRefreshShareData);
    EXPECT_EQ(received[0].WParam, 0);
    EXPECT_EQ(received[0].LParam, 4242);

    // Another object on the same block reads every field back but ExePath.
    tProjectVar reader(FBrnID);
    reader.CopyIn();
    EXPECT_TRUE(reader.Passed);
    EXPECT_EQ(reader.UserFirstName, pv.UserFirstName);
    EXPECT_EQ(reader.UserLastName, pv.UserLastName);
    EXPECT_EQ(reader.DataPath, QString(255, QLatin1Char('d')));
    EXPECT_EQ(reader.PassedString1, QStringLiteral("??"));
    EXPECT_EQ(reader.PassedSmallInt1, -2);
    EXPECT_EQ(reader.BrnID, -7);
    EXPECT_EQ(reader.UpdateNo, QStringLiteral("12"));
    EXPECT_TRUE(reader.ExePath.isEmpty());
}

TEST_F(ProjectVarTest, AStartThatIsNotChainedLoadsTheFilesAndPublishesThem) {
    WriteInstallation();
    CreateProjectVar();
    // Nothing was passed, so SetProjectVariables reads the main INI, TAVLSys.ini and Version.INI
    // and saves what it found. The passed flag, program name and user slots hold zero.
    SetProjectVariables();

    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(TerminateRequested);
    // Both file names are globals that SetProjectVariables leaves set, joined from the folders it
    // read.
    EXPECT_EQ(SysVarsFullFileName, FDataPath + QStringLiteral("TAVLSys.ini"));
    EXPECT_EQ(VersionFullFileName, FExePath + QStringLiteral("Version.ini"));
    const QByteArray raw = BlockOnDisk();
    const struct {
        int Offset;
        QByteArray Bytes;
    } cases[] = {
        {0, QByteArray(1, '\0')},   // not passed
        {1, QByteArray(1, '\0')},   // no program name
        {513, QByteArray(1, '\0')}, // no user
        {1793, char(FDataPath.size()) + FDataPath.toUtf8()},
        {2312, LittleEndian(-7, 4)},
        {4876, QByteArray("\x08"
                          "2016.003")},
        {5132, QByteArray("\x02"
                          "12")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw.mid(c.Offset, c.Bytes.size()).toHex(), c.Bytes.toHex()) << c.Offset;
}

// Each case lists its messages in order, with parts separated by '\r'. Saved tells whether the
// block was written: a new block starts as hashes, so a first byte still '#' means nothing was
// saved. A missing main INI or DATA section stops before the save, while a missing TAVLSys.ini or
// Version.INI is reported and the block is still saved.
TEST_F(ProjectVarTest, MissingFilesAreReportedAndEndTheApplication) {
    const QString run = QStringLiteral("\rRun setup to reinstall the program correctly.");
    const QString folderHint = QStringLiteral("\r") + ProgramFolderHint();
    const QString sysVarsHint = QStringLiteral(
        "\rOn this system: the key path of section [DATA] in TAVL.INI names the data folder that "
        "holds TAVLSys.ini; scripts/make-program-folder.sh DIR lays out a complete one.");
    const QString mainIni = FExePath + QStringLiteral("TAVL.ini");
    const QString noSlash = FTemp.FilePath(QStringLiteral("data"));
    const struct {
        const char* What;
        QByteArray MainIni; // empty: no file
        bool SysVars;
        bool Version;
        QStringList Expected;
        bool Saved;
    } cases[] = {
        {"no main INI file",
         "",
         true,
         true,
         {QStringLiteral("Unable to locate Main\rini file:") + mainIni + run + folderHint},
         false},
        {"no DATA section",
         "[Other]\r\npath=x\r\n",
         true,
         true,
         {QStringLiteral("Unable read System Data Path in\rini file:") + mainIni +
          QStringLiteral("\r.. This problem must be resolved before using the system !!!") +
          QStringLiteral("\rOn this system: set the key path of section [DATA] in TAVL.INI "
                         "to the local data folder.")},
         false},
        {"empty data path: looked for in the current folder",
         "[DATA]\r\npath=\r\n",
         true,
         true,
         {QStringLiteral("Unable to locate System Variables\rini file:TAVLSys.ini") + run +
          sysVarsHint},
         true},
        {"no final slash, no version file",
         "[DATA]\r\npath=" + noSlash.toUtf8() + "\r\n",
         true,
         false,
         {QStringLiteral("Unable to locate System Variables\rini file:") + noSlash +
              QStringLiteral("TAVLSys.ini") + run + sysVarsHint,
          QStringLiteral("Unable to locate Version\rini file:") + FExePath +
              QStringLiteral("Version.ini") + run + folderHint},
         true},
    };
    const QString previousDir = QDir::currentPath();
    // The current folder becomes the temporary root, which holds no TAVLSys.ini, so an empty data
    // path finds nothing there. It is restored after the loop.
    QDir::setCurrent(FTemp.Path());
    for (const auto& c : cases) {
        // Each case starts with no installation files and writes only those it names.
        for (const char* name : {"prog/TAVL.INI", "data/TAVLSys.ini", "prog/Version.INI"})
            QFile::remove(FTemp.FilePath(QString::fromLatin1(name)));
        if (!c.MainIni.isEmpty())
            FTemp.Write(QStringLiteral("prog/TAVL.INI"), c.MainIni);
        if (c.SysVars)
            FTemp.Write(QStringLiteral("data/TAVLSys.ini"), "[Branches]\r\nBrnID=3\r\n");
        if (c.Version)
            FTemp.Write(QStringLiteral("prog/Version.INI"), "[Version]\r\nVersionNo=1\r\n");
        FUi.Messages.clear();
        FUi.CursorsSeenByDialogs.clear();
        TerminateRequested = false;
        // A fresh branch id per case gives each case its own new block, so the hash check at the
        // end sees only this case's save.
        FBrnID = QStringLiteral("T%1").arg(++GBlockCount);
        CreateProjectVar();
        {
            // The hourglass cursor is up while SetProjectVariables runs, yet every dialog it shows
            // is expected to see the default cursor.
            const platform::CursorGuard busy(Cursor::HourGlass);
            SetProjectVariables();
        }
        EXPECT_EQ(FUi.Messages, c.Expected) << c.What;
        for (const Cursor cursor : FUi.CursorsSeenByDialogs)
            EXPECT_EQ(cursor, Cursor::Default) << c.What;
        EXPECT_TRUE(TerminateRequested) << c.What;
        EXPECT_EQ(BlockOnDisk().left(1) == QByteArray("#"), !c.Saved) << c.What;
    }
    QDir::setCurrent(previousDir);
}

TEST_F(ProjectVarTest, AVersionFileWithoutTheKeysReadsAsErrorReading) {
    WriteInstallation();
    // The file has neither VersionNo nor UpdateNo. Both values fall back to "Error Reading"
    // without a message, while BrnID still comes from TAVLSys.ini.
    FTemp.Write(QStringLiteral("prog/Version.INI"), "[VERSION]\r\nOther=1\r\n");
    CreateProjectVar();
    SetProjectVariables();
    EXPECT_TRUE(FUi.Messages.isEmpty());
    EXPECT_EQ(ProjectVar->Version, QStringLiteral("Error Reading"));
    EXPECT_EQ(ProjectVar->UpdateNo, QStringLiteral("Error Reading"));
    EXPECT_EQ(ProjectVar->BrnID, -7);
}

TEST_F(ProjectVarTest, AChainedStartTakesWhatAnotherProgramWrote) {
    // The test program's own file name. The first case passes it in upper case and is accepted, so
    // the name check ignores case.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString mismatch =
        QStringLiteral("Program Name error: Unable to Pass data between modules\r"
                       "Passed Name: tavlweb\rApplication Name: ") +
        self +
        QStringLiteral("\rPassed User Id: U42\rPassed datapath: /srv/data/\r"
                       ".. Restart application or/and Windows");
    const struct {
        const char* What;
        QByteArray UserId;
        QByteArray PgmName;
        QStringList Expected;
    } cases[] = {
        {"meant for this program", "U42", self.toUpper().toLatin1(), {}},
        {"no signed-on user",
         " \t ",
         self.toLatin1(),
         {QStringLiteral(
             "Unable to Pass data between modules\r.. Restart application or/and Windows")}},
        {"meant for another program", "U42", "tavlweb", {mismatch}},
    };
    for (const auto& c : cases) {
        // The record is 6668 zero bytes with the passed flag set. The slot at 1537 gets a path
        // that must not be taken.
        QByteArray record(6668, '\0');
        record[0] = '\1';
        PutText(record, 1, c.PgmName);
        PutText(record, 513, c.UserId);
        PutText(record, 1025, "Ren\xE9"); // é in the single-byte code page
        PutText(record, 1537, "/not/taken/");
        PutText(record, 1793, "/srv/data/");
        record.replace(2312, 4, LittleEndian(12, 4));
        PutText(record, 5132, "07");
        FBrnID = QStringLiteral("T%1").arg(++GBlockCount);
        // Each case writes a fresh block through the peer before any object of the test opens it.
        PeerWrites(record);
        FUi.Messages.clear();
        TerminateRequested = false;

        CreateProjectVar();
        EXPECT_FALSE(ProjectVar->ShareStr->HoldsMutex()) << c.What;
        // The fields are read in every case, even when the check then fails: each case expects the
        // same data path, name, branch id and update number.
        GetPassedVariables();
        EXPECT_EQ(FUi.Messages, c.Expected) << c.What;
        EXPECT_EQ(TerminateRequested, !c.Expected.isEmpty()) << c.What;
        // Passed follows the user id: an id of spaces and a tab counts as no signed-on user.
        EXPECT_EQ(ProjectVar->Passed, !c.UserId.trimmed().isEmpty()) << c.What;
        EXPECT_EQ(ProjectVar->DataPath, QStringLiteral("/srv/data/")) << c.What;
        EXPECT_EQ(ProjectVar->UserFirstName, QString::fromUtf8("Ren\xC3\xA9")) << c.What;
        // ExePath keeps the program folder set by CreateProjectVar, not the path in the block.
        EXPECT_EQ(ProjectVar->ExePath, FExePath) << c.What;
        EXPECT_EQ(ProjectVar->BrnID, 12) << c.What;
        EXPECT_EQ(ProjectVar->UpdateNo, QStringLiteral("07")) << c.What;
        // The system variables file name is built from the passed data path.
        EXPECT_EQ(SysVarsFullFileName, QStringLiteral("/srv/data/TAVLSys.ini")) << c.What;
        // The block keeps what the starting program put there.
        EXPECT_EQ(BlockOnDisk().left(6668), record) << c.What;
    }
}

} // namespace
