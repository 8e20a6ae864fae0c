// A temporary folder for one test.
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The XXXXXX template lets QTemporaryDir pick a unique folder name under the system temporary
// folder.
TempFolder::TempFolder() : FDir(QDir::tempPath() + QStringLiteral("/tavl-test-XXXXXX")) {}

QString TempFolder::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = FilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // If the file cannot be opened, nothing is written, but the path is still returned.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QByteArray TempFolder::Read(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
