// One kind of log in one family of rotating files.
#pragma once

#include "zLoggerBase.h"

#include <QString>

// One kind of log in one family of rotating files, told apart from the other logs of the
// folder by a suffix of its file names ("MnHn_Current_<stamp>_MemoryInfo.Log"). The memory
// log of the main window is one.
class TzSingleFileLogger final : public TzLoggerBase {
public:
    // The folder starts as the program's folder + "Logs/"; programFolder names the program's
    // folder (the executable's folder when left out).
    TzSingleFileLogger();
    explicit TzSingleFileLogger(const QString& programFolder);
    // The batch file is closed; nothing is written.
    ~TzSingleFileLogger() override;

    // Every operation raises TzLoggerError when the file cannot be chosen; the line is then
    // neither written nor counted.
    void LogMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    // Labelled with the one message type and counted.
    void LogProcessMsg(const QString& AMsg, TLineIndentLevel ALevel = ilRoot);
    void LogPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped);
    // The framed counts block, unstamped.
    void LogMsgCounts();

    // A blank abbreviation is ignored; a blank description raises. The count starts again.
    void SetMsgType(const QString& abbr, const QString& descr);
    qint32 MsgCount() const { return FMsgCount; }
    const QString& Descr() const { return FDescr; }
    const QString& Abbr() const { return FAbbr; }

    const QString& FileNameSuffix() const { return FFileNameSuffix; }
    void SetFileNameSuffix(const QString& value) { FFileNameSuffix = value; }

    // A new folder is made when missing; the logger then reads it and writes a title again.
    void SetFilePath(const QString& value);

    ILogView* LogView() const { return FLogView; }
    void SetLogView(ILogView* view) { FLogView = view; }
    ILogLabel* FileNameLabel() const { return FFileNameLabel; }
    void SetFileNameLabel(ILogLabel* label) { FFileNameLabel = label; }

    // Folder + current file, choosing (and if need be starting) it first.
    QString FullFileName() { return GetFullFileName(); }

    const TFileSetRec& FileRec() const { return FFileRec; }

protected:
    QString GetTitle() const override;

private:
    void LogMsgRtn(const QString& code, const QString& AMsg, TLineIndentLevel ALevel);
    QString FormatAndCountMsg(const QString& code, const QString& AMsg);
    QString GetMsgCountStr() const;
    QString FormatMsgType() const;
    static QString FormatCounter(qint32 count);

    TLogFamily Family();
    QString GetNextFileName();
    QString GetFullFileName();
    void UpdateFileNameLabel();

    qint32 FMsgCount = 0;
    QString FDescr;
    QString FAbbr;
    // The state of the one family, as the multi-file logger keeps it per kind.
    TFileSetRec FFileRec;
    QString FFileNameSuffix;
    TTextFile FLogFile;
    ILogView* FLogView = nullptr;
    ILogLabel* FFileNameLabel = nullptr;
    bool FChoosing = false;
};
