#pragma once

#include <QString>

// Indentation level of one logged line; ilRoot means none.
enum TLineIndentLevel { ilRoot, ilOne, ilTwo, ilThree, ilFour, liFive };

// The on-screen list of lines of one log kind (the window's Log and Error List pages).
class ILogView {
public:
    virtual ~ILogView() = default;
    virtual void AddLine(const QString& line) = 0;
};

// The program's main log. Until the rotating log files exist every line goes, time-stamped
// and labelled, to standard error and into the views.
class TzLogger {
public:
    void SetNrmLogView(ILogView* view) { FNrmLogView = view; }
    void SetErrLogView(ILogView* view) { FErrLogView = view; }
    void SetWrnLogView(ILogView* view) { FWrnLogView = view; }

    // Where and how the log files are kept.
    void SetFileNamePrefix(const QString& prefix) { FFileNamePrefix = prefix; }
    void SetFilePath(const QString& path) { FFilePath = path; }
    void SetProgramVersion(const QString& version) { FProgramVersion = version; }
    // In KiB; 0 means no limit.
    void SetMaxAllowableFileSize(int kiloBytes) { FMaxAllowableFileSize = kiloBytes; }
    // 0 means no limit.
    void SetMaxFilesToKeep(int count) { FMaxFilesToKeep = count; }
    const QString& FileNamePrefix() const { return FFileNamePrefix; }
    const QString& FilePath() const { return FFilePath; }
    const QString& ProgramVersion() const { return FProgramVersion; }
    int MaxAllowableFileSize() const { return FMaxAllowableFileSize; }
    int MaxFilesToKeep() const { return FMaxFilesToKeep; }

    void LogMsg(const QString& AMsg, TLineIndentLevel ALevel);
    void LogErrorMsg(const QString& AMsg, TLineIndentLevel ALevel);
    void LogWarningMsg(const QString& AMsg, TLineIndentLevel ALevel);
    void LogAllPlainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    void LogMsgAllErrWrnCounts();

    int ErrorCount() const { return FErrorCount; }
    int WarningCount() const { return FWarningCount; }

private:
    void Write(ILogView* view, const QString& line);
    // A labelled line into the normal log and the kind's own, counted for the kind.
    void LogTyped(const QString& label, const QString& AMsg, TLineIndentLevel ALevel,
                  ILogView* kindView, int& counter);

    ILogView* FNrmLogView = nullptr;
    ILogView* FErrLogView = nullptr;
    ILogView* FWrnLogView = nullptr;
    QString FFileNamePrefix;
    QString FFilePath;
    QString FProgramVersion;
    int FMaxAllowableFileSize = 1024;
    int FMaxFilesToKeep = 100;
    int FErrorCount = 0;
    int FWarningCount = 0;
};

// "[DDD DDMMMYYYY HH:MM:SS]" of the clock's current moment, in English.
QString LogStamp();
