// What the multi-file logger and the single-file logger share.
#pragma once

#include "platform/messages.h"
#include "util/filrtns.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>

// What the multi-file logger and the single-file logger share: the settings, the line format
// and the handling of one family of rotating files (choosing the file for a line, reading the
// folder, deleting old files, starting a new file, the current marker, writing).

// Spaces per indentation level: 2, 4, 8 or 16.
enum TLineIndent { liTwo, liFour, liEight, liSixteen };

// Indentation level of one logged line; ilRoot means none.
enum TLineIndentLevel { ilRoot, ilOne, ilTwo, ilThree, ilFour, liFive };

// Lines per batch in batch mode, 2..100.
using TFileUpdateBatchSize = quint8;
constexpr TFileUpdateBatchSize MinFileUpdateBatchSize = 2;
constexpr TFileUpdateBatchSize MaxFileUpdateBatchSize = 100;

// The list of lines of an on-screen text control (the window's Log and Error List pages).
// A text may hold CR LF: it then shows, and counts, as several lines.
class ILogView {
public:
    virtual ~ILogView() = default;
    virtual void AddLine(const QString& text) = 0;
    virtual int LineCount() const = 0;
    virtual void DeleteFirstLines(int count) = 0;
};

// An on-screen caption that shows the full name of a log's current file.
class ILogLabel {
public:
    virtual ~ILogLabel() = default;
    virtual void SetCaption(const QString& text) = 0;
};

// A logger's failure: "<class>.<routine> Error:" CR LF "<text>".
class TzLoggerError : public std::runtime_error {
public:
    TzLoggerError(const QString& className, const QString& routine, const QString& text);
    QString Message() const { return QString::fromUtf8(what()); }
};

// The names (without folder) of a family's files, sorted without regard to letter case; a
// name already present is not added again. Every name carries a fixed-width stamp after the
// prefix, so the list runs from oldest to newest, and a name with the current marker sorts
// after all names without it.
class TLogFileNames {
public:
    int Count() const { return static_cast<int>(FNames.size()); }
    bool IsEmpty() const { return FNames.isEmpty(); }
    const QString& At(int index) const { return FNames.at(index); }
    const QString& First() const { return FNames.first(); }
    const QString& Last() const { return FNames.last(); }
    const QStringList& Names() const { return FNames; }
    void Add(const QString& name);
    void RemoveAt(int index) { FNames.removeAt(index); }
    // Puts newName in place of the name at index, keeping the list sorted.
    void Replace(int index, const QString& newName);
    void Clear() { FNames.clear(); }

private:
    QStringList FNames;
};

// The state of one family of files: its current file and the names it knows.
class TFileSetRec {
public:
    void InitVars();

    bool TitleLogged() const { return FTitleLogged; }
    bool FileOpened() const { return FFileOpened; }
    qint32 FileSize() const { return FFileSize; }
    qint32 PendingSize() const { return FPendingSize; }
    qint32 PendingCnt() const { return FPendingCnt; }
    const QString& CurrFileName() const { return FCurrFileName; }
    const TLogFileNames& FileNames() const { return FFileNames; }

private:
    friend class TzLoggerBase;

    bool FTitleLogged = false;
    bool FFileOpened = false;
    qint32 FFileSize = 0;
    qint32 FPendingSize = 0;
    qint32 FPendingCnt = 0;
    QString FCurrFileName;
    TLogFileNames FFileNames;
};

class TzLoggerBase {
public:
    virtual ~TzLoggerBase() = default;
    TzLoggerBase(const TzLoggerBase&) = delete;
    TzLoggerBase& operator=(const TzLoggerBase&) = delete;

    bool StampLinesWithDataAndTime() const { return FStampLinesWithDataAndTime; }
    void SetStampLinesWithDataAndTime(bool value) { FStampLinesWithDataAndTime = value; }
    // 0 means no limit; a value outside 0..512 is taken as 0.
    int MaxFilesToKeep() const { return FMaxFilesToKeep; }
    void SetMaxFilesToKeep(int value);
    TLineIndent LineIndent() const { return FLineIndent; }
    void SetLineIndent(TLineIndent value) { FLineIndent = value; }
    const QString& FileNamePrefix() const { return FFileNamePrefix; }
    void SetFileNamePrefix(const QString& value) { FFileNamePrefix = value; }
    // The log folder, always ending with "/".
    const QString& FilePath() const { return FFilePath; }
    // In kilobytes of 1024 bytes; 0 means no limit; a value outside 0..10240 is taken as 0.
    int MaxAllowableFileSize() const { return FMaxAllowableFileSize; }
    void SetMaxAllowableFileSize(int value);
    bool StampLinesTimeOnly() const { return FStampLinesTimeOnly; }
    void SetStampLinesTimeOnly(bool value) { FStampLinesTimeOnly = value; }
    bool FileUpdateInBatches() const { return FFileUpdateInBatches; }
    void SetFileUpdateInBatches(bool value) { FFileUpdateInBatches = value; }
    TFileUpdateBatchSize FileUpdateBatchSize() const { return FFileUpdateBatchSize; }
    // Kept within 2..100.
    void SetFileUpdateBatchSize(int value);
    TLineIndentLevel LineIndentLevel() const { return FLineIndentLevel; }
    void SetLineIndentLevel(TLineIndentLevel value) { FLineIndentLevel = value; }
    bool StartFileWithTitles() const { return FStartFileWithTitles; }
    void SetStartFileWithTitles(bool value) { FStartFileWithTitles = value; }
    bool CanContinueToNewFile() const { return FCanContinueToNewFile; }
    void SetCanContinueToNewFile(bool value) { FCanContinueToNewFile = value; }
    const QString& UserNameToUseInTitle() const { return FUserNameToUseInTitle; }
    void SetUserNameToUseInTitle(const QString& value) { FUserNameToUseInTitle = value; }
    const QString& ProgramNameToUseInTitle() const { return FProgramNameToUseInTitle; }
    void SetProgramNameToUseInTitle(const QString& value) { FProgramNameToUseInTitle = value; }
    const QString& ProgramVersion() const { return FProgramVersion; }
    void SetProgramVersion(const QString& value) { FProgramVersion = value; }
    // On, the current marker is "_Current"; off, it is empty.
    bool UseCurrentFileNaming() const { return FUseCurrentFileNaming; }
    void SetUseCurrentFileNaming(bool value);
    const QString& CurrentFileNamingStr() const { return FCurrentFileNamingStr; }
    void SetCurrentFileNamingStr(const QString& value) { FCurrentFileNamingStr = value; }

    bool LimitedByFileSize() const { return FMaxAllowableFileSize > 0; }
    bool LimitedByFileCount() const { return FMaxFilesToKeep > 0; }
    bool LimitedByFileSizeOrCount() const { return LimitedByFileSize() || LimitedByFileCount(); }

protected:
    // The folder starts as programFolder + "Logs/", created at once when it can be.
    TzLoggerBase(const char* className, const QString& programFolder);

    // Where one family's lines go.
    struct TLogFamily {
        TFileSetRec& Rec;
        QString Tail; // what follows the stamp in every name: "_Normal.Log", "_MemoryInfo.Log"
        TTextFile& File;
        ILogView* View;
    };

    // The title block of a new file and of a run's first line in a reused file.
    virtual QString GetTitle() const = 0;
    // The six lines of session information, joined by CR LF.
    QString GetTitleInfo() const;

    [[noreturn]] void Raise(const char* routine, const QString& text) const;

    // Trims the folder and gives it its "/"; true when that changes it, after the new folder
    // has been made (or "Invalid log file path" raised).
    bool ChangeFilePath(const QString& value);
    void ValidatePath() const;

    // The text of a line: code "PlTs" stamps the message, "Pl" leaves it, any other code
    // stamps the labelled message; then the wrap and the indentation.
    template <typename Labelled>
    QString BuildLineText(const QString& code, const QString& AMsg, Labelled labelled) const {
        if (code == PlainStampedCode)
            return LineIndentedMsg(StampLinesWithDataAndTimeMsg(AMsg));
        if (code == PlainCode)
            return LineIndentedMsg(AMsg);
        return LineIndentedMsg(StampLinesWithDataAndTimeMsg(labelled()));
    }
    QString StampLinesWithDataAndTimeMsg(const QString& text) const;
    const QString& Stamp(bool withDate) const;
    QString LineIndentedMsg(const QString& text) const;
    QString GetLevelSpaces() const;
    QString GetLineIndentSpaces() const;

    // The file for the family's next line (name without folder), starting a new one when the
    // limits, the current marker or a vanished file ask for it.
    QString ChooseFileName(TLogFamily& family);
    // ChooseFileName, keeping the result as the family's current name; a failed choice leaves
    // the current name empty and raises on.
    QString ChooseCurrFileName(TLogFamily& family);
    // The title when this run has not yet written one into the file, then the line.
    void WriteLogLine(TLogFamily& family, const QString& fullName, const QString& text);
    enum class TLogClose { Normal, AfterFailure };
    void CloseLogFile(TLogFamily& family, TLogClose how = TLogClose::Normal);

    // Attempts per file operation: one while the log cannot be written, so that the work
    // goes on at its normal speed.
    int FileAttempts() const { return FUnwritableFile.isEmpty() ? FileRetryAttempts : 1; }
    // A failed file operation: the first one says on standard error which file cannot be
    // written. A file written out (closed) after that says that writing works again.
    void NoteWriteFailed(const QString& fullName);
    void NoteWrittenOut(const QString& fullName);

    void ProcessMessages();
    // The program's folder when none is named: the executable's.
    static QString DefaultProgramFolder();

    static inline const QString PlainStampedCode = QStringLiteral("PlTs");
    static inline const QString PlainCode = QStringLiteral("Pl");

    bool FStampLinesWithDataAndTime = true;
    qint32 FMaxFilesToKeep = 100;
    TLineIndent FLineIndent = liFour;
    QString FFileNamePrefix;
    QString FFilePath;
    qint32 FMaxAllowableFileSize = 1024;
    bool FStampLinesTimeOnly = false;
    bool FFileUpdateInBatches = false;
    TFileUpdateBatchSize FFileUpdateBatchSize = 10;
    TLineIndentLevel FLineIndentLevel = ilRoot;
    bool FStartFileWithTitles = true;
    bool FCanContinueToNewFile = true;
    QString FUserNameToUseInTitle = QStringLiteral("N/A");
    QString FProgramNameToUseInTitle;
    QString FProgramVersion;
    bool FUseCurrentFileNaming = true;
    QString FCurrentFileNamingStr = QStringLiteral("_Current");

private:
    QString FUnwritableFile; // the file that failed, while no file has been written since

    QString GetControlledFileName(TLogFamily& family);
    QString GetUncontrolledFileName(TLogFamily& family);
    bool NewestFileVanished(const TLogFamily& family) const;
    bool NewestFileLacksMarker(const TLogFamily& family) const;
    QString KeepWithinLimits(TLogFamily& family, const QString& known, qint64 knownSize);
    bool MaxFilesToKeepExceeded(const TLogFamily& family) const;
    bool MaxAllowableFileSizeExceeded(TLogFamily& family, const QString& name,
                                      qint64 knownSize = -1);
    void GetAllFileNames(TLogFamily& family);
    QStringList ListFolder(const QString& pattern) const;
    void AddFileName(TLogFamily& family, const QString& name);
    void DeleteRedundantFiles(TLogFamily& family, int keep);
    QString CreateNewFile(TLogFamily& family, const QString& previous);
    QString UnusedFileName(const TLogFamily& family) const;
    void InitializeNewFileContents(TLogFamily& family, const QString& fullName,
                                   const QString& previous);
    void AppendContinuationNote(const QString& previous, const QString& newName) const;
    void RenameOldCurrentFile(TLogFamily& family);
    void CleanupCurrentFileNames(TLogFamily& family);
    void RenameWithoutMarker(const char* routine, const QString& name) const;
    bool HasMarker() const { return !FCurrentFileNamingStr.trimmed().isEmpty(); }
    QString WithoutMarker(const QString& name) const;

    void DoImmediateFileUpdate(TLogFamily& family, const QString& fullName, const QString& text);
    void DoBatchDelayedFileUpdate(TLogFamily& family, const QString& fullName, const QString& text);
    void OpenLogFile(TLogFamily& family, const QString& fullName);
    void WriteAFileKindLine(TLogFamily& family, const QString& text);
    void UpdateALogView(ILogView* view, const QString& text);

    const char* FClassName;
    // The last stamp made and the second it stands for.
    mutable QString FStampText;
    mutable qint64 FStampSecond = 0;
    mutable bool FStampWithDate = true;
    platform::TMessagePump FPump;
};
