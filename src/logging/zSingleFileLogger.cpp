// The single-file logger (the memory log).
#include "zSingleFileLogger.h"

#include "zLogText.h"

namespace {

// Forty-three underscores, drawn above and below both the title and the counts block.
const QString TitleRule = QString(43, QLatin1Char('_'));

} // namespace

// Delegates to the folder constructor, with DefaultProgramFolder() as the program's folder.
TzSingleFileLogger::TzSingleFileLogger() : TzSingleFileLogger(DefaultProgramFolder()) {}

TzSingleFileLogger::TzSingleFileLogger(const QString& programFolder)
    : TzLoggerBase("TzSingleFileLogger", programFolder) {
    // Sets the one message type at construction, so LogProcessMsg, which passes the code "P",
    // labels its lines "<Processed>: " from the start.
    SetMsgType(QStringLiteral("P"), QStringLiteral("Processed"));
}

TzSingleFileLogger::~TzSingleFileLogger() {
    // The family bundles this logger's file record, name suffix, file and view; CloseLogFile works
    // on that bundle.
    TLogFamily family = Family();
    CloseLogFile(family);
}

void TzSingleFileLogger::SetFilePath(const QString& value) {
    // When ChangeFilePath returns false, the open file and the file record are left as they are.
    if (!ChangeFilePath(value))
        return;
    TLogFamily family = Family();
    // The old folder's file is closed and the record reset, so the next line chooses a file afresh
    // in the new folder.
    CloseLogFile(family);
    FFileRec.InitVars();
}

QString TzSingleFileLogger::GetTitle() const {
    // The title info sits between two rules, one line each.
    return TitleRule + LogLineBreak + GetTitleInfo() + LogLineBreak + TitleRule;
}

// ---- Logging operations ----------------------------------------------------------------------

void TzSingleFileLogger::LogMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogMsgRtn(QString(), AMsg, ALevel);
}

void TzSingleFileLogger::LogProcessMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogMsgRtn(QStringLiteral("P"), AMsg, ALevel);
}

void TzSingleFileLogger::LogPLainMsg(const QString& AMsg, TLineIndentLevel ALevel,
                                     bool aTimeStamped) {
    LogMsgRtn(aTimeStamped ? PlainStampedCode : PlainCode, AMsg, ALevel);
}

void TzSingleFileLogger::LogMsgCounts() {
    // Both stamp flags are saved and cleared so the counts block is written without stamps, then
    // restored on the normal path and on the exception path alike, so a failed write never leaves
    // stamping off.
    const bool stamped = FStampLinesWithDataAndTime;
    const bool timeOnly = FStampLinesTimeOnly;
    FStampLinesWithDataAndTime = false;
    FStampLinesTimeOnly = false;
    try {
        LogPLainMsg(GetMsgCountStr(), ilRoot, false);
    } catch (...) {
        FStampLinesWithDataAndTime = stamped;
        FStampLinesTimeOnly = timeOnly;
        throw;
    }
    FStampLinesWithDataAndTime = stamped;
    FStampLinesTimeOnly = timeOnly;
}

void TzSingleFileLogger::LogMsgRtn(const QString& code, const QString& AMsg,
                                   TLineIndentLevel ALevel) {
    // The indent level is stored before the line is built, so BuildLineText can use it.
    FLineIndentLevel = ALevel;
    // The file is chosen before the text is built, so if choosing throws, the counting lambda
    // below never runs and the line is not counted.
    const QString fullName = FFilePath + GetNextFileName();
    const QString text = BuildLineText(code, AMsg, [&] { return FormatAndCountMsg(code, AMsg); });
    TLogFamily family = Family();
    WriteLogLine(family, fullName, text);
}

// ---- The message type and the counts block
// -------------------------------------------------------

// Whatever the code, the label is the one type's description.
QString TzSingleFileLogger::FormatAndCountMsg(const QString& code, const QString& AMsg) {
    // A blank or all-space code leaves the message as it is and is not counted. Example: code "P",
    // description "Processed", message "x" gives "<Processed>: x" and raises the count by one.
    if (code.trimmed().isEmpty())
        return AMsg;
    ++FMsgCount;
    return QLatin1Char('<') + FDescr + QStringLiteral(">: ") + AMsg;
}

void TzSingleFileLogger::SetMsgType(const QString& abbr, const QString& descr) {
    // A blank abbreviation returns before anything changes, even when the description is blank
    // too.
    const QString key = abbr.trimmed();
    if (key.isEmpty())
        return;
    if (descr.trimmed().isEmpty())
        Raise("SetMsgType", QStringLiteral("Blank Message Type description not allowed"));
    // Any accepted type, even the same one again, restarts the count at 0.
    FMsgCount = 0;
    FAbbr = key;
    FDescr = descr;
}

QString TzSingleFileLogger::GetMsgCountStr() const {
    // trimmed() strips whitespace only at the two ends, so the four-space indent of the counts
    // line, which sits inside, is kept.
    const QString text =
        (QStringLiteral("Record Counts: ") + LogLineBreak + FormatMsgType() + LogLineBreak)
            .trimmed();
    return TitleRule + LogLineBreak + text + LogLineBreak + TitleRule;
}

QString TzSingleFileLogger::FormatMsgType() const {
    // Example: a count of 42 with "Processed" gives four spaces, seven padding spaces, "42
    // Processed".
    return QStringLiteral("    ") + FormatCounter(FMsgCount) + QLatin1Char(' ') + FDescr;
}

// Right-aligned to 9 characters; a longer number is written in full.
QString TzSingleFileLogger::FormatCounter(qint32 count) {
    // Example: 1234 becomes five spaces followed by "1234".
    return QString::number(count).rightJustified(9, QLatin1Char(' '));
}

// ---- The file and the label
// ----------------------------------------------------------------------

TzLoggerBase::TLogFamily TzSingleFileLogger::Family() {
    // Example: the suffix "MemoryInfo" gives the name ending "_MemoryInfo.Log".
    return TLogFamily{FFileRec, QLatin1Char('_') + FFileNameSuffix + QStringLiteral(".Log"),
                      FLogFile, FLogView};
}

QString TzSingleFileLogger::GetNextFileName() {
    TLogFamily family = Family();
    // FChoosing stays true during ChooseCurrFileName, so a GetFullFileName call made meanwhile
    // returns what is known instead of starting a second choice.
    FChoosing = true;
    QString name;
    try {
        name = ChooseCurrFileName(family);
    } catch (...) {
        FChoosing = false;
        // On failure the flag is cleared first, then the label shows only the folder, and the
        // error is passed on.
        if (FFileNameLabel) // shows what is known, without choosing again
            FFileNameLabel->SetCaption(FFilePath);
        throw;
    }
    FChoosing = false;
    // Called only after FChoosing is cleared, so the label's GetFullFileName reads the name just
    // chosen.
    UpdateFileNameLabel();
    return name;
}

QString TzSingleFileLogger::GetFullFileName() {
    // A choice is made only when there is no current file and none is in progress; otherwise the
    // current name is used, even if it is empty.
    if (FFileRec.CurrFileName().isEmpty() && !FChoosing)
        GetNextFileName();
    return FFilePath + FFileRec.CurrFileName();
}

void TzSingleFileLogger::UpdateFileNameLabel() {
    if (!FFileNameLabel)
        return;
    FFileNameLabel->SetCaption(GetFullFileName());
    ProcessMessages();
}
