// Tests of shared blocks and named mutexes.
#include "platform/shm.h"

#include "platform/bus.h"

#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using platform::NamedMutex;
using platform::SharedMemoryBlock;

namespace {

// An odd size, so it is no page multiple. A peer write of 7 bytes at 13330 ends exactly at 13337,
// and "tail!" fills the last 5 bytes.
constexpr qsizetype BlockSize = 13337;

// A private session folder per test.
class SharedMemoryTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT: a constructor cannot return early. If the folder is missing, the
    // test's own Open calls then fail.
    SharedMemoryTest() {
        QString error;
        EXPECT_TRUE(platform::EnsureBusFolder(Folder(), error)) << error.toStdString();
    }

    QString Folder() const { return FTemp.FilePath(QStringLiteral("bus")); }
    QString BlockFile(const QString& name) const {
        return Folder() + QLatin1Char('/') + name + QStringLiteral(".shm");
    }

    // Runs the peer program to its end; its output lines.
    QStringList RunPeer(const QStringList& args) const {
        QProcess p;
        p.start(QStringLiteral(TAVL_SHM_PEER_EXE), args);
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Returns the permission bits, or -1 when stat fails.
    static int Mode(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

    TempFolder FTemp;
};

// The first open creates a zero-filled file of exactly BlockSize bytes with mode 0600. Once that
// handle is destroyed, a new open reports not created and sees the bytes written near the end.
TEST_F(SharedMemoryTest, TheCreatorKnowsTheBlockIsNewAndALaterOpenSeesItsData) {
    const QString name = QStringLiteral("Jex_Global_Variable_File_7.PVR");
    bool created = false;
    QString error;
    {
        SharedMemoryBlock block;
        ASSERT_TRUE(block.Open(Folder(), name, BlockSize, created, error)) << error.toStdString();
        EXPECT_TRUE(created);
        EXPECT_EQ(block.Size(), BlockSize);
        EXPECT_EQ(QFileInfo(BlockFile(name)).size(), BlockSize);
        EXPECT_EQ(Mode(BlockFile(name)), 0600);
        EXPECT_EQ(QByteArray(block.Data(), BlockSize), QByteArray(BlockSize, '\0'));
        std::memcpy(block.Data() + BlockSize - 5, "tail!", 5);
    }
    SharedMemoryBlock again;
    ASSERT_TRUE(again.Open(Folder(), name, BlockSize, created, error)) << error.toStdString();
    EXPECT_FALSE(created);
    EXPECT_EQ(QByteArray(again.Data() + BlockSize - 5, 5), QByteArray("tail!"));
}

// Each user holds a shared lock on the block (a lock belongs to one open of the file, so two
// opens in one process count as two users): only the last one removes the block, and its
// mutex with it.
TEST_F(SharedMemoryTest, TheLastUserRemovesTheBlockAndItsCompanions) {
    const QString name = QStringLiteral("Jex_Global_Variable_File_8.PVR");
    // The companion mutex file is made by hand under the name the block would use and handed to
    // CloseRemovingIfLast.
    const QString mutex =
        FTemp.Write(QStringLiteral("bus/") + name + QStringLiteral("Mutex.mutex"), "");
    bool created = false;
    QString error;
    SharedMemoryBlock first;
    ASSERT_TRUE(first.Open(Folder(), name, BlockSize, created, error)) << error.toStdString();
    SharedMemoryBlock second;
    ASSERT_TRUE(second.Open(Folder(), name, BlockSize, created, error)) << error.toStdString();
    EXPECT_FALSE(created);
    std::memcpy(second.Data(), "kept", 4);

    // second still holds the block, so first closes without removing anything and returns false.
    EXPECT_FALSE(first.CloseRemovingIfLast({mutex}));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(QFile::exists(BlockFile(name)));
    EXPECT_TRUE(QFile::exists(mutex));
    // The peer finds the block as "existing" and prints the four bytes second wrote, in
    // hexadecimal.
    EXPECT_EQ(RunPeer({QStringLiteral("read"), Folder(), name, QString::number(BlockSize),
                       QStringLiteral("0"), QStringLiteral("4")}),
              QStringList({QStringLiteral("existing"), QStringLiteral("6b657074")}))
        << "another program still finds it";

    // second is the last user, so its close removes both the block file and the mutex file.
    EXPECT_TRUE(second.CloseRemovingIfLast({mutex}));
    EXPECT_FALSE(QFile::exists(BlockFile(name)));
    EXPECT_FALSE(QFile::exists(mutex));
    SharedMemoryBlock again;
    ASSERT_TRUE(again.Open(Folder(), name, BlockSize, created, error)) << error.toStdString();
    // With the file gone, a new open creates the block afresh.
    EXPECT_TRUE(created);
}

TEST_F(SharedMemoryTest, WritesAreSeenByAnotherProcessBothWays) {
    const QString name = QStringLiteral("Shared");
    SharedMemoryBlock block;
    bool created = false;
    QString error;
    ASSERT_TRUE(block.Open(Folder(), name, BlockSize, created, error)) << error.toStdString();
    std::memcpy(block.Data() + 2049, "hello", 5);

    const QString size = QString::number(BlockSize);
    EXPECT_EQ(RunPeer({QStringLiteral("read"), Folder(), name, size, QStringLiteral("2049"),
                       QStringLiteral("5")}),
              QStringList({QStringLiteral("existing"), QStringLiteral("68656c6c6f")}));

    // The bytes contain a NUL, so the length 7 is given explicitly. Written at 13330, they reach
    // exactly to BlockSize.
    const QString bytes = FTemp.Write(QStringLiteral("bytes"), QByteArray("\x01\x00\xFFpeer", 7));
    EXPECT_EQ(
        RunPeer({QStringLiteral("write"), Folder(), name, size, QStringLiteral("13330"), bytes}),
        QStringList({QStringLiteral("existing")}));
    // The mapping shows the peer's bytes without opening the block again.
    EXPECT_EQ(QByteArray(block.Data() + 13330, 7), QByteArray("\x01\x00\xFFpeer", 7));
}

TEST_F(SharedMemoryTest, AnExistingFileOfAnotherSizeIsUsedWithoutLosingItsBytes) {
    const struct {
        const char* Name;
        qsizetype FileSize;
        qsizetype SizeAfterOpen;
    } cases[] = {
        {"Short", 10, 100}, // extended: mapping beyond the end would fault
        {"Long", 200, 200}, // kept as it is; the block is its first 100 bytes
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        QByteArray content(c.FileSize, 'x');
        FTemp.Write(QStringLiteral("bus/") + name + QStringLiteral(".shm"), content);
        SharedMemoryBlock block;
        // Starts true, so the expected false must come from Open itself.
        bool created = true;
        QString error;
        ASSERT_TRUE(block.Open(Folder(), name, 100, created, error)) << error.toStdString();
        EXPECT_FALSE(created) << c.Name;
        EXPECT_EQ(block.Size(), 100) << c.Name;
        EXPECT_EQ(QFileInfo(BlockFile(name)).size(), c.SizeAfterOpen) << c.Name;
        // kept is 10 for Short and 100 for Long. The remaining 90 or 0 bytes must read as zeros.
        const qsizetype kept = qMin<qsizetype>(c.FileSize, 100);
        EXPECT_EQ(QByteArray(block.Data(), kept), QByteArray(kept, 'x')) << c.Name;
        EXPECT_EQ(QByteArray(block.Data() + kept, 100 - kept), QByteArray(100 - kept, '\0'))
            << c.Name;
    }
}

// Two names contain "/", one has an embedded NUL, and one is empty. Block and mutex must each
// refuse every one with EINVAL, and the block must also reset created to false.
TEST_F(SharedMemoryTest, NamesThatCannotBeFileNamesAreRefused) {
    const QString names[] = {QStringLiteral("../escape"), QStringLiteral("a/b"),
                             QStringLiteral("nul") + QChar(0) + QStringLiteral("cut"), QString()};
    for (const QString& name : names) {
        SharedMemoryBlock block;
        NamedMutex mutex;
        bool created = true;
        QString error;
        EXPECT_FALSE(block.Open(Folder(), name, 16, created, error));
        EXPECT_FALSE(created);
        EXPECT_EQ(block.ErrorNumber(), EINVAL);
        EXPECT_TRUE(error.contains(QStringLiteral("\"/\" or NUL"))) << error.toStdString();
        EXPECT_FALSE(mutex.Create(Folder(), name, error));
        EXPECT_EQ(mutex.ErrorNumber(), EINVAL);
    }
    // Neither a file outside the bus folder nor one cut at the NUL was made.
    EXPECT_FALSE(QFile::exists(FTemp.FilePath(QStringLiteral("escape.shm"))));
    EXPECT_FALSE(QFile::exists(FTemp.FilePath(QStringLiteral("nul.shm"))));
}

// A folder with mode 0777 is refused: the error names 0700, ErrorNumber is set and no block file
// appears.
TEST_F(SharedMemoryTest, AFolderOthersMayUseIsRefused) {
    const QString open = FTemp.FilePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    SharedMemoryBlock block;
    bool created = false;
    QString error;
    EXPECT_FALSE(block.Open(open, QStringLiteral("Block"), 16, created, error));
    EXPECT_TRUE(error.contains(QStringLiteral("0700"))) << error.toStdString();
    EXPECT_NE(block.ErrorNumber(), 0);
    EXPECT_FALSE(QFile::exists(open + QStringLiteral("/Block.shm")));
}

// The mutex file gets mode 0600 and can be locked and unlocked.
TEST_F(SharedMemoryTest, AMutexIsAPrivateFileThatCanBeTakenAndReleased) {
    NamedMutex mutex;
    QString error;
    ASSERT_TRUE(mutex.Create(Folder(), QStringLiteral("BlockMutex"), error)) << error.toStdString();
    const QString file = Folder() + QStringLiteral("/BlockMutex.mutex");
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_TRUE(mutex.Lock(error)) << error.toStdString();
    mutex.Unlock();
    // A second holder in the same session takes it once the first let go.
    NamedMutex other;
    // A second NamedMutex on the same name opens the same file and can lock it once the first has
    // unlocked.
    ASSERT_TRUE(other.Create(Folder(), QStringLiteral("BlockMutex"), error));
    EXPECT_TRUE(other.Lock(error)) << error.toStdString();
}

} // namespace
