// What both loggers share: settings, line format, file rotation and clean-up.
#include "zLoggerBase.h"

#include "zLogText.h"

#include "platform/clock.h"
#include "platform/ui.h"
#include "util/strrtns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int MaxFilesToKeepLimit = 512;
constexpr int MaxAllowableFileSizeLimit = 10240;
constexpr int ViewLineLimit = 300;
constexpr int ViewLinesTrimmed = 100;

const QString PathDelimiter = QStringLiteral("/");

// Runs the action when the scope ends, also on an exception.
template <typename Action> class ScopeExit {
public:
    explicit ScopeExit(Action action) : FAction(std::move(action)) {}
    ~ScopeExit() { FAction(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action FAction;
};

// The file's size, or -1 when there is no such file.
qint64 FileSizeOrMissing(const QString& path) {
    const QFileInfo info(path);
    const qint64 size = info.size(); // one look at the file answers both
    return info.exists() ? size : -1;
}

bool NameLess(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

// ---- Errors and names ------------------------------------------------------------------------

TzLoggerError::TzLoggerError(const QString& className, const QString& routine, const QString& text)
    : std::runtime_error(
          (className + QLatin1Char('.') + routine + QStringLiteral(" Error:") + LogLineBreak + text)
              .toStdString()) {}

void TLogFileNames::Add(const QString& name) {
    const auto at = std::lower_bound(FNames.begin(), FNames.end(), name, NameLess);
    if (at != FNames.end() && at->compare(name, Qt::CaseInsensitive) == 0)
        return;
    FNames.insert(at, name);
}

void TLogFileNames::Replace(int index, const QString& newName) {
    FNames.removeAt(index);
    Add(newName);
}

void TFileSetRec::InitVars() {
    FTitleLogged = false;
    FFileOpened = false;
    FFileSize = 0;
    FPendingSize = 0;
    FPendingCnt = 0;
    FCurrFileName.clear();
    FFileNames.Clear();
}

// ---- Settings ------------------------------------------------------------------------------

TzLoggerBase::TzLoggerBase(const char* className, const QString& programFolder)
    : FClassName(className) {
    QString folder = programFolder.trimmed();
    if (folder.isEmpty())
        folder = DefaultProgramFolder();
    if (!folder.endsWith(PathDelimiter))
        folder += PathDelimiter;
    FFilePath = folder + QStringLiteral("Logs/");
    // Made now so that it exists even when the program chooses another folder; a program
    // folder that cannot hold it is reported when a line is written there.
    MkMultiDir(FFilePath);
    if (QCoreApplication::instance())
        FProgramNameToUseInTitle = QCoreApplication::applicationFilePath();
}

void TzLoggerBase::SetMaxFilesToKeep(int value) {
    FMaxFilesToKeep = value >= 0 && value <= MaxFilesToKeepLimit ? value : 0;
}

void TzLoggerBase::SetMaxAllowableFileSize(int value) {
    FMaxAllowableFileSize = value >= 0 && value <= MaxAllowableFileSizeLimit ? value : 0;
}

void TzLoggerBase::SetFileUpdateBatchSize(int value) {
    FFileUpdateBatchSize = static_cast<TFileUpdateBatchSize>(
        std::clamp<int>(value, MinFileUpdateBatchSize, MaxFileUpdateBatchSize));
}

void TzLoggerBase::SetUseCurrentFileNaming(bool value) {
    FUseCurrentFileNaming = value;
    FCurrentFileNamingStr = value ? QStringLiteral("_Current") : QString();
}

void TzLoggerBase::Raise(const char* routine, const QString& text) const {
    throw TzLoggerError(QString::fromLatin1(FClassName), QString::fromLatin1(routine), text);
}

bool TzLoggerBase::ChangeFilePath(const QString& value) {
    QString path = value.trimmed();
    if (!path.endsWith(PathDelimiter))
        path += PathDelimiter;
    if (path == FFilePath)
        return false;
    FFilePath = path;
    ValidatePath();
    return true;
}

void TzLoggerBase::ValidatePath() const {
    if (!DirExists(FFilePath) && !MkMultiDir(FFilePath))
        Raise("ValidatePath", QStringLiteral("Invalid log file path: ") + FFilePath);
}

// ---- Line format -----------------------------------------------------------------------------

QString TzLoggerBase::GetTitleInfo() const {
    const QStringList lines = {
        QStringLiteral("Log Session Start Information:"),
        QStringLiteral("    Start Time:  ") + LogTitleTime(platform::Clock().Now()),
        // Names from the machine and the settings stay on their lines.
        QStringLiteral("    Computer:    ") + LogVisibleText(GetPCName()),
        QStringLiteral("    User:        ") + LogVisibleText(FUserNameToUseInTitle),
        QStringLiteral("    Program:     ") + LogVisibleText(FProgramNameToUseInTitle),
        QStringLiteral("    Pgm Version: ") + LogVisibleText(FProgramVersion),
    };
    return lines.join(LogLineBreak);
}

QString TzLoggerBase::StampLinesWithDataAndTimeMsg(const QString& text) const {
    if (FStampLinesWithDataAndTime)
        return Stamp(true) + QLatin1Char(' ') + text;
    if (FStampLinesTimeOnly)
        return Stamp(false) + QLatin1Char(' ') + text;
    return text;
}

// The lines of one second share their stamp: it is made once, and the local time (the
// zone's rules) is read only then.
const QString& TzLoggerBase::Stamp(bool withDate) const {
    const platform::IClock& clock = platform::Clock();
    const qint64 second = clock.SecondsSinceEpoch();
    if (second != FStampSecond || withDate != FStampWithDate || FStampText.isEmpty()) {
        const QDateTime moment = clock.Now();
        FStampText = withDate ? LogDateTimeStamp(moment) : LogTimeStamp(moment);
        FStampSecond = second;
        FStampWithDate = withDate;
    }
    return FStampText;
}

QString TzLoggerBase::LineIndentedMsg(const QString& text) const {
    return IndentLogText(text, GetLevelSpaces());
}

QString TzLoggerBase::GetLevelSpaces() const {
    return GetLineIndentSpaces().repeated(static_cast<int>(FLineIndentLevel));
}

QString TzLoggerBase::GetLineIndentSpaces() const {
    return Spaces(1 << (static_cast<int>(FLineIndent) + 1));
}

// ---- Choosing the file -------------------------------------------------------------------------

QString TzLoggerBase::ChooseFileName(TLogFamily& family) {
    return LimitedByFileSizeOrCount() ? GetControlledFileName(family)
                                      : GetUncontrolledFileName(family);
}

QString TzLoggerBase::ChooseCurrFileName(TLogFamily& family) {
    try {
        family.Rec.FCurrFileName = ChooseFileName(family);
    } catch (...) {
        family.Rec.FCurrFileName.clear();
        throw;
    }
    return family.Rec.FCurrFileName;
}

QString TzLoggerBase::GetUncontrolledFileName(TLogFamily& family) {
    TLogFileNames& names = family.Rec.FFileNames;
    if (names.IsEmpty())
        return CreateNewFile(family, QString());
    if (NewestFileVanished(family)) {
        // Deleted or moved while in use: the family goes on in a new file.
        names.RemoveAt(names.Count() - 1);
        return CreateNewFile(family, QString());
    }
    return names.Last();
}

QString TzLoggerBase::GetControlledFileName(TLogFamily& family) {
    TLogFileNames& names = family.Rec.FFileNames;
    if (names.IsEmpty())
        GetAllFileNames(family);
    if (names.IsEmpty())
        return CreateNewFile(family, QString());
    // One look at the newest file per line tells both whether it is still there and how big
    // it is.
    const QString newest = names.Last();
    const qint64 newestSize = FileSizeOrMissing(FFilePath + newest);
    if (newestSize < 0) {
        // Deleted or moved while in use: the folder is read again and the family goes on in a
        // new file, so logging recovers by itself.
        GetAllFileNames(family);
        CreateNewFile(family, QString());
    } else if (NewestFileLacksMarker(family)) {
        CreateNewFile(family, QString());
    }
    return KeepWithinLimits(family, newest, newestSize);
}

bool TzLoggerBase::NewestFileVanished(const TLogFamily& family) const {
    return !QFileInfo::exists(FFilePath + family.Rec.FFileNames.Last());
}

bool TzLoggerBase::NewestFileLacksMarker(const TLogFamily& family) const {
    return FUseCurrentFileNaming && HasMarker() &&
           !family.Rec.FFileNames.Last().contains(FCurrentFileNamingStr);
}

// The newest file, or a new one when it is full; old files beyond the count go. The size of
// the file called known is already known when knownSize is 0 or more.
QString TzLoggerBase::KeepWithinLimits(TLogFamily& family, const QString& known, qint64 knownSize) {
    TLogFileNames& names = family.Rec.FFileNames;
    const bool tooMany = MaxFilesToKeepExceeded(family);
    if (tooMany)
        DeleteRedundantFiles(family, FMaxFilesToKeep);
    const QString last = names.Last();
    if (!MaxAllowableFileSizeExceeded(family, last, last == known ? knownSize : -1))
        return last;
    if (tooMany)
        DeleteRedundantFiles(family, FMaxFilesToKeep - 1);
    return CreateNewFile(family, last);
}

bool TzLoggerBase::MaxFilesToKeepExceeded(const TLogFamily& family) const {
    return LimitedByFileCount() && family.Rec.FFileNames.Count() > FMaxFilesToKeep;
}

bool TzLoggerBase::MaxAllowableFileSizeExceeded(TLogFamily& family, const QString& name,
                                                qint64 knownSize) {
    if (!LimitedByFileSize())
        return false;
    const qint64 size = knownSize >= 0 ? knownSize : FileSizeOrMissing(FFilePath + name);
    if (size < 0)
        Raise("MaxAllowableFileSizeExceeded",
              QStringLiteral("Log file not found: ") + FFilePath + name);
    family.Rec.FFileSize = static_cast<qint32>(std::min<qint64>(size, INT32_MAX));
    return size >= static_cast<qint64>(FMaxAllowableFileSize) * 1024;
}

// ---- The folder and the name list --------------------------------------------------------------

void TzLoggerBase::GetAllFileNames(TLogFamily& family) {
    if (!LimitedByFileSizeOrCount())
        return;
    const platform::CursorGuard cursor(platform::IUserInterface::Cursor::HourGlass);
    family.Rec.FFileNames.Clear();
    for (const QString& name : ListFolder(FFileNamePrefix + QStringLiteral("_*") + family.Tail))
        AddFileName(family, name);
}

// The folder's files that match the pattern, letter case ignored, sorted by name.
QStringList TzLoggerBase::ListFolder(const QString& pattern) const {
    return QDir(FFilePath).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System,
                                     QDir::Name | QDir::IgnoreCase);
}

void TzLoggerBase::AddFileName(TLogFamily& family, const QString& name) {
    family.Rec.FFileNames.Add(name);
    if (MaxFilesToKeepExceeded(family))
        DeleteRedundantFiles(family, FMaxFilesToKeep);
}

void TzLoggerBase::DeleteRedundantFiles(TLogFamily& family, int keep) {
    if (keep < 0)
        return;
    TLogFileNames& names = family.Rec.FFileNames;
    while (names.Count() > keep) {
        QFile::remove(FFilePath +
                      names.First()); // a file that will not go is forgotten all the same
        names.RemoveAt(0);
    }
}

// ---- A new file
// ----------------------------------------------------------------------------------

QString TzLoggerBase::CreateNewFile(TLogFamily& family, const QString& previous) {
    // A folder that went is made again; one that cannot be made fails the line at once rather
    // than after every retry of every file operation.
    ValidatePath();
    // A batch still open on the previous file is written out before its hand-over note.
    CloseLogFile(family);
    const QString name = UnusedFileName(family);
    const QString fullName = FFilePath + name;
    InitializeNewFileContents(family, fullName, previous);
    if (!QFileInfo::exists(fullName))
        Raise("CreateNewFile", QStringLiteral("Log file not found: ") + fullName);
    AddFileName(family, name);
    RenameOldCurrentFile(family);
    return name;
}

// A name from the clock that no file has, with or without the marker, so that the later
// hand-over of the marker never meets an existing name; a second file within the same second
// is named from the next second.
QString TzLoggerBase::UnusedFileName(const TLogFamily& family) const {
    for (;;) {
        const QDateTime now = platform::Clock().Now();
        const QString name = FFileNamePrefix + FCurrentFileNamingStr + QLatin1Char('_') +
                             LogFileStamp(now) + family.Tail;
        if (!QFileInfo::exists(FFilePath + name) &&
            !QFileInfo::exists(FFilePath + WithoutMarker(name)))
            return name;
        platform::Clock().WaitForEventOrTimeout(std::max(1, 1000 - now.time().msec()));
    }
}

void TzLoggerBase::InitializeNewFileContents(TLogFamily& family, const QString& fullName,
                                             const QString& previous) {
    const bool continued = FCanContinueToNewFile && !previous.trimmed().isEmpty();
    TTextFile file;
    const int attempts = FileAttempts();
    bool ok = AssignFileTries(file, fullName, attempts) && RewriteFileTries(file, attempts);
    if (continued) {
        for (const QString& line :
             {QStringLiteral(" "),
              QStringLiteral("**** Logging continued from previous file due to: Maximum File "
                             "Size limit reached ****"),
              QStringLiteral("     Previous File Name: ") +
                  LogVisibleText(WithoutMarker(previous)) + QLatin1Char(' '),
              GenStr(86, QLatin1Char('*')), QStringLiteral(" ")})
            ok = WritelnTries(file, line, attempts) && ok;
    }
    if (FStartFileWithTitles) {
        ok = WritelnTries(file, GetTitle(), attempts) && ok;
        family.Rec.FTitleLogged = true;
    }
    if (CloseFileTries(file, attempts) && ok)
        NoteWrittenOut(fullName);
    else
        NoteWriteFailed(fullName);
    if (continued && QFileInfo::exists(FFilePath + previous))
        AppendContinuationNote(previous, QFileInfo(fullName).fileName());
}

void TzLoggerBase::AppendContinuationNote(const QString& previous, const QString& newName) const {
    const QString shownName =
        HasMarker()
            ? QString(newName).replace(FCurrentFileNamingStr,
                                       QLatin1Char('(') + FCurrentFileNamingStr + QLatin1Char(')'))
            : newName;
    try {
        TTextFile file;
        AssignFileTries(file, FFilePath + previous, FileAttempts());
        AppendFileTries(file, FileAttempts());
        for (const QString& line :
             {QStringLiteral(" "),
              QStringLiteral("**** Logging will Continue in a new file - Maximum File Size limit "
                             "reached for this file****"),
              QStringLiteral("     Next File Name: ") + LogVisibleText(shownName) +
                  QLatin1Char(' '),
              GenStr(92, QLatin1Char('*')), QStringLiteral(" ")})
            WritelnTries(file, line, FileAttempts());
        CloseFileTries(file, FileAttempts());
    } catch (...) {
        // The note is a courtesy to the reader of the old file; the new file is what counts.
    }
}

// ---- The current marker ----------------------------------------------------------------------

QString TzLoggerBase::WithoutMarker(const QString& name) const {
    return HasMarker() ? QString(name).remove(FCurrentFileNamingStr) : name;
}

void TzLoggerBase::RenameWithoutMarker(const char* routine, const QString& name) const {
    const QString from = FFilePath + name;
    const QString to = FFilePath + WithoutMarker(name);
    if (!QFile::rename(from, to))
        Raise(routine, QStringLiteral(" unable to rename file from : ") + from +
                           QStringLiteral(" to :") + to);
}

void TzLoggerBase::RenameOldCurrentFile(TLogFamily& family) {
    TLogFileNames& names = family.Rec.FFileNames;
    if (!FUseCurrentFileNaming || names.Count() < 2)
        return;
    const int index = names.Count() - 2;
    const QString old = names.At(index);
    if (!HasMarker() || !old.contains(FCurrentFileNamingStr))
        return;
    RenameWithoutMarker("RenameOldCurrentFile", old);
    names.Replace(index, WithoutMarker(old));
    CleanupCurrentFileNames(family);
}

// Files of earlier runs that still carry the marker lose it; only the newest keeps it.
void TzLoggerBase::CleanupCurrentFileNames(TLogFamily& family) {
    if (!LimitedByFileSizeOrCount() || !FUseCurrentFileNaming || !HasMarker())
        return;
    const platform::CursorGuard cursor(platform::IUserInterface::Cursor::HourGlass);
    const QStringList current =
        ListFolder(FFileNamePrefix + FCurrentFileNamingStr + QStringLiteral("_*") + family.Tail);
    if (current.size() < 2)
        return;
    for (qsizetype i = 0; i + 1 < current.size(); ++i) {
        if (current.at(i).contains(FCurrentFileNamingStr))
            RenameWithoutMarker("CleanupCurrentFileNames", current.at(i));
    }
    GetAllFileNames(family);
}

// ---- Writing
// -------------------------------------------------------------------------------------

void TzLoggerBase::WriteLogLine(TLogFamily& family, const QString& fullName, const QString& text) {
    if (FStartFileWithTitles && !family.Rec.FTitleLogged) {
        DoImmediateFileUpdate(family, fullName, GetTitle());
        family.Rec.FTitleLogged = true;
    }
    if (FFileUpdateInBatches)
        DoBatchDelayedFileUpdate(family, fullName, text);
    else
        DoImmediateFileUpdate(family, fullName, text);
}

// The file stays open from line to line (opening and closing it for every line would cost
// more than the line), but every line is handed to the system at once, so it is in the file
// when the call returns. A file that took a line badly is closed, so the next line opens it
// again; one that vanished is noticed when the next line chooses its file.
void TzLoggerBase::DoImmediateFileUpdate(TLogFamily& family, const QString& fullName,
                                         const QString& text) {
    OpenLogFile(family, fullName);
    bool written = false;
    const ScopeExit closeUnlessWritten([&] {
        if (!written)
            CloseLogFile(family, TLogClose::AfterFailure);
    });
    WriteAFileKindLine(family, text);
    written = family.Rec.FFileOpened && family.File.Flush();
    if (written)
        NoteWrittenOut(fullName);
    else
        NoteWriteFailed(fullName);
}

void TzLoggerBase::DoBatchDelayedFileUpdate(TLogFamily& family, const QString& fullName,
                                            const QString& text) {
    OpenLogFile(family, fullName);
    WriteAFileKindLine(family, text);
    if (family.Rec.FPendingCnt >= FFileUpdateBatchSize)
        CloseLogFile(family); // the batch is full
}

void TzLoggerBase::OpenLogFile(TLogFamily& family, const QString& fullName) {
    TFileSetRec& rec = family.Rec;
    if (rec.FFileOpened) {
        // A file that was replaced under the same name (or vanished) is left for the one
        // the name now gives.
        if (family.File.FileName() == fullName && family.File.IsStillAtItsName())
            return;
        CloseLogFile(family); // a batch of a file the family has left behind
    }
    const int attempts = FileAttempts();
    const bool opened = AssignFileTries(family.File, fullName, attempts) &&
                        (QFileInfo::exists(fullName) ? AppendFileTries(family.File, attempts)
                                                     : RewriteFileTries(family.File, attempts));
    if (!opened)
        NoteWriteFailed(fullName);
    rec.FPendingCnt = 0;
    rec.FPendingSize = 0;
    rec.FFileOpened = true;
}

void TzLoggerBase::CloseLogFile(TLogFamily& family, TLogClose how) {
    TFileSetRec& rec = family.Rec;
    if (!rec.FFileOpened)
        return;
    // A file closed because a line failed has written nothing out, whatever the close says.
    if (!CloseFileTries(family.File, FileAttempts()))
        NoteWriteFailed(family.File.FileName());
    else if (how == TLogClose::Normal)
        NoteWrittenOut(family.File.FileName());
    rec.FPendingCnt = 0;
    rec.FPendingSize = 0;
    rec.FFileSize = 0;
    rec.FFileOpened = false;
}

void TzLoggerBase::WriteAFileKindLine(TLogFamily& family, const QString& text) {
    TFileSetRec& rec = family.Rec;
    if (!rec.FFileOpened)
        return;
    if (!WritelnTries(family.File, text, FileAttempts()))
        NoteWriteFailed(family.File.FileName());
    UpdateALogView(family.View, text);
    if (!FFileUpdateInBatches)
        return;
    ++rec.FPendingCnt;
    if (!LimitedByFileSize())
        return;
    rec.FPendingSize += static_cast<qint32>(text.size()) + 2;
    if (static_cast<qint64>(rec.FFileSize) + rec.FPendingSize >=
        static_cast<qint64>(FMaxAllowableFileSize) * 1024)
        CloseLogFile(family);
}

void TzLoggerBase::NoteWriteFailed(const QString& fullName) {
    if (!FUnwritableFile.isEmpty())
        return;
    FUnwritableFile = fullName;
    std::fprintf(stderr,
                 "The log file %s cannot be written (disk full or folder not writable); its "
                 "lines are lost until writing works again\n",
                 qPrintable(LogVisibleText(fullName)));
    std::fflush(stderr);
}

void TzLoggerBase::NoteWrittenOut(const QString& fullName) {
    if (FUnwritableFile.isEmpty())
        return;
    FUnwritableFile.clear();
    std::fprintf(stderr, "The log file %s can be written again\n",
                 qPrintable(LogVisibleText(fullName)));
    std::fflush(stderr);
}

void TzLoggerBase::UpdateALogView(ILogView* view, const QString& text) {
    if (!view)
        return;
    view->AddLine(text);
    if (view->LineCount() > ViewLineLimit)
        view->DeleteFirstLines(ViewLinesTrimmed);
    ProcessMessages();
}

QString TzLoggerBase::DefaultProgramFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

// Posted messages (the window's own, and the family's once the bus has queued them) run at
// every line; the system's sources are looked at no more than the pump allows, since looking
// would cost a line more than writing it.
void TzLoggerBase::ProcessMessages() {
    FPump.Run();
}
