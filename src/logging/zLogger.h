// The program's main log: the normal, error and warning logs.
#pragma once

#include "zLogText.h"
#include "zLoggerBase.h"

#include <QString>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

// The program's main log: the normal log (every message), the error log (error lines) and the
// warning log (warning lines), each a family of rotating files in one folder.

// The kind of a log file; kinds index the file set, the handles, the views and the labels.
enum TLogFileKind : quint8 { fkNormal = 0, fkError = 1, fkWarning = 2 };

// One message type: its label text and how many lines of it were counted.
class TMsgType {
public:
    TMsgType(const QString& abbr, const QString& descr) : FDescr(descr), FAbbr(abbr) {}

    void IncCount() { ++FMsgCount; }
    void ClearCount() { FMsgCount = 0; }
    qint32 MsgCount() const { return FMsgCount; }
    const QString& Descr() const { return FDescr; }
    const QString& Abbr() const { return FAbbr; }

private:
    qint32 FMsgCount = 0;
    QString FDescr;
    QString FAbbr;
};

// "(TFileSet) Error:" CR "<text>".
class TzFileSetError : public std::runtime_error {
public:
    explicit TzFileSetError(const QString& text);
    QString Message() const { return QString::fromUtf8(what()); }
};

// The state of the three kinds, in kind order.
class TFileSet {
public:
    TFileSet();

    // Raises TzFileSetError for an index outside 0..2.
    TFileSetRec& getFileSetRec(int index);
    int Count() const { return static_cast<int>(FList.size()); }
    void Clear() { FList.clear(); }

private:
    std::vector<std::unique_ptr<TFileSetRec>> FList;
};

class TzLogger final : public TzLoggerBase {
public:
    // The folder starts as the program's folder + "Logs/"; programFolder names the program's
    // folder (the executable's folder when left out).
    TzLogger();
    explicit TzLogger(const QString& programFolder);
    // Batch files are closed; nothing is written.
    ~TzLogger() override;

    // Every operation raises TzLoggerError when a file cannot be chosen; the line is then
    // neither written nor counted.
    void LogMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    void LogNormalMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    void LogProcessMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    void LogErrorMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    void LogWarningMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    void LogNormalPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    void LogErrorPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    void LogWarningPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    void LogAllPlainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    // "Line Types Logged : Error Lines: <n> Warning Lines: <n>" into all three logs.
    void LogMsgAllErrWrnCounts();

    // Message types. AddMsgType ignores a blank abbreviation and raises for a blank
    // description or an abbreviation already present; GetMsgType raises for an unknown one.
    void AddDefMsgTypes();
    void AddMsgType(const QString& abbr, const QString& descr);
    TMsgType& GetMsgType(const QString& abbr);
    // 0 for a blank or unknown abbreviation.
    qint32 GetMsgCount(const QString& abbr) const;
    qint32 GrandTotal() const;
    void ClearMsgTypes() { FMsgTypes.clear(); }

    // A new folder is made when missing; each kind then reads it and writes a title again.
    void SetFilePath(const QString& value);

    ILogView* NormalLogView() const { return FNrmLogView; }
    ILogView* ErrorLogView() const { return FErrLogView; }
    ILogView* WarningLogView() const { return FWrnLogView; }
    void SetNormalLogView(ILogView* view) { FNrmLogView = view; }
    void SetErrorLogView(ILogView* view) { FErrLogView = view; }
    void SetWarningLogView(ILogView* view) { FWrnLogView = view; }
    ILogLabel* NormalFileNameLabel() const { return FNrmFileNameLabel; }
    ILogLabel* ErrorFileNameLabel() const { return FErrFileNameLabel; }
    ILogLabel* WarningFileNameLabel() const { return FWrnFileNameLabel; }
    void SetNormalFileNameLabel(ILogLabel* label) { FNrmFileNameLabel = label; }
    void SetErrorFileNameLabel(ILogLabel* label) { FErrFileNameLabel = label; }
    void SetWarningFileNameLabel(ILogLabel* label) { FWrnFileNameLabel = label; }

    // Folder + current file of the kind, choosing (and if need be starting) it first.
    QString NormalFullFileName() { return GetFullFileName(fkNormal); }
    QString ErrorFullFileName() { return GetFullFileName(fkError); }
    QString WarningFullFileName() { return GetFullFileName(fkWarning); }

    const TFileSetRec& FileSetRec(TLogFileKind kind) { return FFileSet.getFileSetRec(kind); }

protected:
    QString GetTitle() const override;

private:
    void LogMsgRtn(quint8 kind, const QString& code, const QString& AMsg, TLineIndentLevel ALevel,
                   const QString& abbr = QString());
    void LogPlainRtn(quint8 kind, const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    QString FormatAndCountMsgByType(const QString& abbr, const QString& AMsg, bool count);
    TMsgType* FindMsgType(const QString& abbr) const;

    TLogFamily Family(quint8 kind);
    QString GetNextFileName(quint8 kind);
    QString GetFullFileName(quint8 kind);
    void UpdateAllFileNameLabels();
    void UpdateFileNameLabel(quint8 kind);
    void ShowFileNameLabels();
    ILogLabel* Label(quint8 kind) const;

    TFileSet FFileSet;
    TTextFile FNrmLogFile;
    TTextFile FErrLogFile;
    TTextFile FWrnLogFile;
    ILogView* FNrmLogView = nullptr;
    ILogView* FErrLogView = nullptr;
    ILogView* FWrnLogView = nullptr;
    ILogLabel* FNrmFileNameLabel = nullptr;
    ILogLabel* FErrFileNameLabel = nullptr;
    ILogLabel* FWrnFileNameLabel = nullptr;
    std::vector<std::unique_ptr<TMsgType>> FMsgTypes;
    // A kind whose file is being chosen is not chosen again by the label refresh inside.
    std::array<bool, 3> FChoosing{};
};
