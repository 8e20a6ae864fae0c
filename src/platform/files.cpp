// Finding a family file name whatever its letter case.
#include "files.h"

#include "ascii.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

QString ResolveFamilyFile(const QString& folder, const QString& name) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString asGiven = folder.isEmpty() ? name : dir.filePath(name);
    if (name.isEmpty() || QFileInfo::exists(asGiven))
        return asGiven;
    const QStringList entries = dir.entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (AsciiEqualsIgnoreCase(entry, name))
            return folder.isEmpty() ? entry : dir.filePath(entry);
    }
    return asGiven;
}

QString ResolveFamilyFile(const QString& path) {
    // The name as given is the common case, met for every record's positions: one stat.
    struct stat st {};
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return ResolveFamilyFile(QString(), path);
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString resolved = ResolveFamilyFile(folder, path.mid(slash + 1));
    // Keep the caller's spelling of the folder part.
    return path.left(slash + 1) + resolved.mid(resolved.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsOpenFileAt(int fd, const QString& path) {
    struct stat open {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &open) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace platform
