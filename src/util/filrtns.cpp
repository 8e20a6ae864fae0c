// Folder checks, folder creation and the loggers' text-file handle.
#include "filrtns.h"

#include "platform/files.h"

#include "othrtns.h"
#include "strrtns.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

const QString PathDelimiter = QStringLiteral("/");

// True when the folder exists afterwards; a folder that appears between the check and the
// creation (another program making it) counts as made.
bool EnsureDir(const QString& path) {
    return DirExists(path) || QDir().mkdir(path) || DirExists(path);
}

constexpr int RetryPauseMs = 5;

bool Retry(ITextFile& file, int attempts, const std::function<void()>& operation) {
    for (int attempt = 0; attempt < std::max(attempts, 1); ++attempt) {
        bool raised = false;
        try {
            operation();
        } catch (...) {
            // An operation that raised has not done its work, whatever its code says.
            raised = true;
        }
        if (file.IOResult() == ioSuccess && !raised)
            return true;
        if (attempts > 1)
            delayMilSecs(RetryPauseMs);
    }
    return false;
}

} // namespace

bool DirExists(const QString& dir) {
    return !dir.isEmpty() && QFileInfo(dir).isDir();
}

bool MkMultiDir(const QString& dir) {
    // "//server/share" names a share on another machine; here it would silently mean
    // "/server", so it is refused.
    if (dir.startsWith(PathDelimiter + PathDelimiter))
        return false;
    const quint16 count = ParseCount(dir, PathDelimiter);
    QString path = ParseString(dir, PathDelimiter, 1);
    // With a single level nothing is created; report whether it is there rather than
    // claiming a folder that does not exist.
    if (count == 1)
        return DirExists(path);
    for (int field = 2; field <= count; ++field) {
        path += PathDelimiter + ParseString(dir, PathDelimiter, static_cast<quint16>(field));
        if (!EnsureDir(path))
            return false;
    }
    return true;
}

TTextFile::~TTextFile() {
    FlushAndClose();
}

void TTextFile::Assign(const QString& fileName) {
    // Rebinding an open handle would lose its buffered lines: they are written out first.
    FIOResult = FlushAndClose() ? ioSuccess : ioDiskWriteError;
    FFile.setFileName(fileName);
}

void TTextFile::Rewrite() {
    OpenForWriting(QIODevice::WriteOnly | QIODevice::Truncate);
}

void TTextFile::Append() {
    OpenForWriting(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
}

void TTextFile::Writeln(const QString& text) {
    if (!FFile.isOpen()) {
        FIOResult = ioFileNotOpen;
        return;
    }
    const QByteArray line = text.toUtf8() + QByteArrayLiteral("\r\n");
    FIOResult = FFile.write(line) == line.size() ? ioSuccess : ioDiskWriteError;
}

void TTextFile::Close() {
    if (!FFile.isOpen()) {
        FIOResult = ioFileNotOpen;
        return;
    }
    FIOResult = FlushAndClose() ? ioSuccess : ioDiskWriteError;
}

bool TTextFile::IsStillAtItsName() const {
    return FFile.isOpen() && platform::IsOpenFileAt(FFile.handle(), FFile.fileName());
}

bool TTextFile::Flush() {
    return FFile.isOpen() && FFile.flush();
}

int TTextFile::IOResult() {
    const int code = FIOResult;
    FIOResult = ioSuccess;
    return code;
}

void TTextFile::OpenForWriting(QIODevice::OpenMode mode) {
    // Opening an open handle again closes it first, writing out its buffered lines.
    if (!FlushAndClose()) {
        FIOResult = ioDiskWriteError;
        return;
    }
    if (FFile.fileName().isEmpty()) {
        FIOResult = ioFileNotAssigned;
        return;
    }
    const bool mustExist = mode.testFlag(QIODevice::ExistingOnly);
    FIOResult = FFile.open(mode) ? ioSuccess : OpenFailureCode(mustExist);
}

int TTextFile::OpenFailureCode(bool mustExist) const {
    const QFileInfo info(FFile.fileName());
    if (!info.absoluteDir().exists())
        return ioPathNotFound;
    if (mustExist && !info.exists())
        return ioFileNotFound;
    return ioAccessDenied;
}

bool TTextFile::FlushAndClose() {
    if (!FFile.isOpen())
        return true;
    const bool flushed = FFile.flush();
    FFile.close();
    return flushed;
}

bool AssignFileTries(ITextFile& file, const QString& fileName, int attempts) {
    return Retry(file, attempts, [&] { file.Assign(fileName); });
}

bool RewriteFileTries(ITextFile& file, int attempts) {
    return Retry(file, attempts, [&] { file.Rewrite(); });
}

bool AppendFileTries(ITextFile& file, int attempts) {
    return Retry(file, attempts, [&] { file.Append(); });
}

bool WritelnTries(ITextFile& file, const QString& text, int attempts) {
    return Retry(file, attempts, [&] { file.Writeln(text); });
}

bool CloseFileTries(ITextFile& file, int attempts) {
    return Retry(file, attempts, [&] { file.Close(); });
}

bool AssignFileRetry(ITextFile& file, const QString& fileName) {
    return AssignFileTries(file, fileName, FileRetryAttempts);
}

bool RewriteFileRetry(ITextFile& file) {
    return RewriteFileTries(file, FileRetryAttempts);
}

bool AppendFileRetry(ITextFile& file) {
    return AppendFileTries(file, FileRetryAttempts);
}

bool WritelnRetry(ITextFile& file, const QString& text) {
    return WritelnTries(file, text, FileRetryAttempts);
}

bool CloseFileRetry(ITextFile& file) {
    return CloseFileTries(file, FileRetryAttempts);
}
