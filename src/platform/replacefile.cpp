// Replacing a file whole: temporary file, sync where the file system needs it, rename.
#include "replacefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

QString SystemReason(const QString& what, int error) {
    return QStringLiteral("%1: %2 (error %3)")
        .arg(what, QString::fromLocal8Bit(std::strerror(error)))
        .arg(error);
}

// The options that the ext4 driver lists for a device, defaults included: the mount table
// leaves out the default data mode, and only this list tells a journal ("data=ordered",
// "data=journal") from none at all.
QStringList Ext4DriverOptions(const QString& device) {
    const QString name =
        QFileInfo(QFileInfo(QStringLiteral("/sys/dev/block/") + device).symLinkTarget()).fileName();
    QFile list(QStringLiteral("/proc/fs/ext4/%1/options").arg(name));
    if (name.isEmpty() || !list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The file system type and its options of the mount that holds the device.
bool FindMount(dev_t device, QString& type, QStringList& options) {
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountinfo.open(QIODevice::ReadOnly))
        return false;
    const QString wanted = QStringLiteral("%1:%2").arg(major(device)).arg(minor(device));
    // A /proc file reports no size: it is read to its end rather than tested for it.
    const QStringList lines = QString::fromUtf8(mountinfo.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '));
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 3 || fields.at(2) != wanted || dash < 0 || dash + 3 >= fields.size())
            continue;
        type = fields.at(dash + 1);
        options =
            fields.at(5).split(QLatin1Char(',')) + fields.at(dash + 3).split(QLatin1Char(','));
        if (type == QLatin1String("ext4") || type == QLatin1String("ext3"))
            options += Ext4DriverOptions(wanted);
        return true;
    }
    return false;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

int SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// A name beside the file that no other writer of this process or another one uses.
QByteArray TemporaryName(const QFileInfo& info) {
    static std::atomic<unsigned> counter{0};
    return QFile::encodeName(QStringLiteral("%1/.%2.%3.%4.tmp")
                                 .arg(info.absolutePath(), info.fileName())
                                 .arg(::getpid())
                                 .arg(counter++));
}

// The rule for the file system on a device, read from the mount table once per device.
bool DeviceKeepsWholeFiles(dev_t device) {
    static QHash<quint64, bool> known; // the handler's thread only
    const auto cached = known.constFind(quint64(device));
    if (cached != known.constEnd())
        return *cached;
    QString type;
    QStringList options;
    const bool whole = FindMount(device, type, options) && TypeKeepsWholeFiles(type, options);
    known.insert(quint64(device), whole);
    return whole;
}

} // namespace

bool TypeKeepsWholeFiles(const QString& type, const QStringList& options) {
    if (type == QLatin1String("btrfs") || type == QLatin1String("tmpfs") ||
        type == QLatin1String("ramfs"))
        return true;
    if (type != QLatin1String("ext4") && type != QLatin1String("ext3"))
        return false;
    // Without a journal nothing orders the data before the rename.
    if (options.contains(QStringLiteral("data=journal")))
        return true;
    return options.contains(QStringLiteral("data=ordered")) &&
           !options.contains(QStringLiteral("noauto_da_alloc"));
}

bool RenameKeepsWholeFiles(const QString& folder) {
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
           DeviceKeepsWholeFiles(st.st_dev);
}

bool ReplaceFile(const QString& path, const QByteArray& bytes, TReplaceDurability durability,
                 QString& error) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    const QByteArray temporary = TemporaryName(info);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          existed ? 0600 : 0666);
    if (fd < 0) {
        error = SystemReason(QStringLiteral("Cannot create a file beside \"%1\"").arg(path), errno);
        return false;
    }
    // Without an old file there is nothing whole to fall back on: the new one is synced.
    // The old file tells the device: the folder need not be looked up again.
    const bool sync =
        durability == TReplaceDurability::Durable || !existed || !DeviceKeepsWholeFiles(old.st_dev);
    int failure = 0;
    errno = 0;
    if ((existed && ::fchmod(fd, old.st_mode & 07777) != 0) || !WriteAll(fd, bytes) ||
        (sync && ::fdatasync(fd) != 0))
        failure = errno ? errno : EIO;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        error = SystemReason(QStringLiteral("Cannot write \"%1\"").arg(path), failure);
        return false;
    }
    if (durability == TReplaceDurability::Durable) {
        if (const int rc = SyncFolder(QFile::encodeName(info.absolutePath())); rc != 0) {
            error = SystemReason(QStringLiteral("Cannot sync the folder of \"%1\"").arg(path), rc);
            return false;
        }
    }
    return true;
}

} // namespace platform
