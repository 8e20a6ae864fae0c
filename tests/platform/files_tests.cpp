// Tests of the family's file names.
#include "platform/files.h"
#include "platform/replacefile.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

TEST(FamilyFile, ResolvesToTheExistingSpellingIgnoringAsciiCase) {
    TempFolder temp;
    // The files are written in mixed spellings. A lookup in any ASCII case must return the
    // spelling that is on disk.
    temp.Write(QStringLiteral("TAVL.INI"), "[X]\n");
    temp.Write(QStringLiteral("Version.ini"), "");
    temp.Write(QStringLiteral("Äpfel.txt"), "");
    const QString dir = temp.Path();

    struct Case {
        QString asked;
        QString expected;
    };
    // "äpfel.txt" does not match "Äpfel.txt" because non-ASCII letters keep their case, so it
    // counts as a new file. "ÄPFEL.TXT" matches because it differs from the file on disk only in
    // ASCII letters.
    const Case cases[] = {
        {QStringLiteral("TAVL.INI"), QStringLiteral("TAVL.INI")},
        {QStringLiteral("tavl.ini"), QStringLiteral("TAVL.INI")},
        {QStringLiteral("TAVL.ini"), QStringLiteral("TAVL.INI")},
        {QStringLiteral("Version.INI"), QStringLiteral("Version.ini")},
        // New files keep the spelling given.
        {QStringLiteral("Language.INI"), QStringLiteral("Language.INI")},
        // Only ASCII letters fold.
        {QStringLiteral("äpfel.txt"), QStringLiteral("äpfel.txt")},
        {QStringLiteral("ÄPFEL.TXT"), QStringLiteral("Äpfel.txt")},
    };
    for (const auto& c : cases) {
        // This checks the overload that takes a folder and a name.
        EXPECT_EQ(platform::ResolveFamilyFile(dir, c.asked), dir + QLatin1Char('/') + c.expected)
            << c.asked.toStdString();
        // The same lookup is checked with a single full path; both overloads must agree.
        EXPECT_EQ(platform::ResolveFamilyFile(dir + QLatin1Char('/') + c.asked),
                  dir + QLatin1Char('/') + c.expected)
            << c.asked.toStdString();
    }
    // A missing folder leaves the path alone.
    EXPECT_EQ(platform::ResolveFamilyFile(dir + QStringLiteral("/none/TAVL.INI")),
              dir + QStringLiteral("/none/TAVL.INI"));
}

TEST(ReplaceFile, ReplacesTheContentWholeKeepingTheModeAndLeavesNothingBeside) {
    TempFolder temp;
    const QString path = temp.Write(QStringLiteral("qivsys.ini"), "[MIRN]\nLastLandLineCallId=1\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup);
    // Both durability modes run in turn on the same file. Each writes different content (2, then
    // 3), so the second pass cannot pass on the first pass's content.
    for (const auto durability :
         {platform::TReplaceDurability::WholeOnly, platform::TReplaceDurability::Durable}) {
        QString error;
        const QByteArray content = durability == platform::TReplaceDurability::Durable
                                       ? QByteArray("[MIRN]\nLastLandLineCallId=3\n")
                                       : QByteArray("[MIRN]\nLastLandLineCallId=2\n");
        ASSERT_TRUE(platform::ReplaceFile(path, content, durability, error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
        // ReadUser and WriteUser appear as well because the test process owns the file.
        EXPECT_EQ(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser |
                                          QFileDevice::ReadGroup);
    }
    // Hidden entries are listed too, so a temporary dot-file left beside the target would fail the
    // check.
    EXPECT_EQ(QDir(temp.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"qivsys.ini"});

    QString error;
    // The target's folder does not exist, so ReplaceFile must fail. The error must name the path
    // and give the system's message.
    EXPECT_FALSE(platform::ReplaceFile(temp.FilePath(QStringLiteral("no/such/file.ini")), "x",
                                       platform::TReplaceDurability::WholeOnly, error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/file.ini")) &&
                error.contains(QStringLiteral("No such file or directory")))
        << error.toStdString();
}

// Which file systems keep a file replaced by rename whole through a power cut without a sync.
TEST(ReplaceFile, OnlyFileSystemsThatOrderDataBeforeTheRenameSkipTheSync) {
    const struct {
        const char* Type;
        const char* Options;
        bool Whole;
    } cases[] = {
        {"ext4", "rw,relatime,data=ordered,auto_da_alloc", true},
        {"ext4", "rw,data=ordered,noauto_da_alloc", false},
        {"ext4", "rw,data=writeback,auto_da_alloc", false},
        {"ext4", "rw,relatime,discard,auto_da_alloc", false}, // no journal: no data mode
        {"ext3", "rw,data=journal,noauto_da_alloc", true},
        {"btrfs", "rw,space_cache=v2", true},
        {"tmpfs", "rw,size=64k", true},
        {"xfs", "rw,attr2,inode64", false},
        {"ext2", "rw", false},
        {"nfs4", "rw,vers=4.2", false},
    };
    // By these cases, ext4 counts only with data=ordered plus auto_da_alloc, and data=journal
    // counts even with noauto_da_alloc. An ext4 line with no data option does not count. btrfs and
    // tmpfs always count; xfs, ext2 and nfs4 never do.
    for (const auto& c : cases) {
        // The options are split on commas, as they appear in the mount table.
        EXPECT_EQ(platform::TypeKeepsWholeFiles(QString::fromLatin1(c.Type),
                                                QString::fromLatin1(c.Options).split(u',')),
                  c.Whole)
            << c.Type << " " << c.Options;
    }
    // The mount table is read for real: a memory file system and the process file system.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
        // /dev/shm is normally a tmpfs mount, which counts as whole. The check is skipped where
        // the folder is missing.
        EXPECT_TRUE(platform::RenameKeepsWholeFiles(QStringLiteral("/dev/shm")));
    }
    // /proc is not one of the file system types that keep files whole.
    EXPECT_FALSE(platform::RenameKeepsWholeFiles(QStringLiteral("/proc/self")));
    // An ext4 folder counts as keeping files whole exactly when its device has a journal.
    struct stat st {};
    // stat gives the temp folder's device number. Its major:minor pair finds the device under
    // /sys/dev/block; for example, a link ending in sda1 gives the name "sda1".
    if (::stat(QDir::tempPath().toLocal8Bit().constData(), &st) == 0) {
        const QString device =
            QFileInfo(
                QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)))
                .symLinkTarget();
        const QString name = QFileInfo(device).fileName();
        // /proc/fs/ext4 has an entry only for mounted ext4 devices. For any other file system the
        // check is skipped.
        if (!name.isEmpty() && QFileInfo::exists(QStringLiteral("/proc/fs/ext4/") + name)) {
            // jbd2 keeps one folder per journal, named after the device with a suffix. A match for
            // name-* therefore means the device has a journal.
            const bool journal = !QDir(QStringLiteral("/proc/fs/jbd2"))
                                      .entryList({name + QStringLiteral("-*")}, QDir::Dirs)
                                      .isEmpty();
            EXPECT_EQ(platform::RenameKeepsWholeFiles(QDir::tempPath()), journal)
                << name.toStdString();
        }
    }
}
