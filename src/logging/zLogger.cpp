// The multi-file logger: normal, error and warning logs, rotation and counts.
#include "zLogger.h"

#include "zLogText.h"

#include "util/strrtns.h"

namespace {

// The number of kinds. It sizes every per-kind array here and matches the order fkNormal, fkError,
// fkWarning.
constexpr quint8 KindCount = 3;

// The file name ending of each kind, indexed by kind.
const QString KindTails[KindCount] = {QStringLiteral("_Normal.Log"), QStringLiteral("_Error.Log"),
                                      QStringLiteral("_Warning.Log")};

// Registered by AddDefMsgTypes. E and W also label the copies of error and warning lines written
// into the normal log.
const QString ErrorAbbr = QStringLiteral("E");
const QString WarningAbbr = QStringLiteral("W");
const QString ProcessedAbbr = QStringLiteral("P");

} // namespace

// ---- The file set
// --------------------------------------------------------------------------------

TzFileSetError::TzFileSetError(const QString& text)
    : std::runtime_error((QStringLiteral("(TFileSet) Error:\r") + text).toStdString()) {}

// Makes one record per kind, so getFileSetRec accepts 0..2 from construction on. After Clear,
// every index raises.
TFileSet::TFileSet() {
    for (quint8 kind = 0; kind < KindCount; ++kind)
        FList.push_back(std::make_unique<TFileSetRec>());
}

TFileSetRec& TFileSet::getFileSetRec(int index) {
    // Both bounds are checked, so Family and GetFullFileName raise TzFileSetError for a kind above
    // 2 before any array is read.
    if (index < 0 || index >= Count())
        throw TzFileSetError(QStringLiteral("Index out of bounds :") + QString::number(index) +
                             QStringLiteral("\rin rtn: GetFileSetRec"));
    return *FList[static_cast<size_t>(index)];
}

// ---- Life
// --------------------------------------------------------------------------------------------

TzLogger::TzLogger() : TzLogger(DefaultProgramFolder()) {}

// The default types are added here, so E, W and P exist before the first line is logged.
TzLogger::TzLogger(const QString& programFolder) : TzLoggerBase("TzLogger", programFolder) {
    AddDefMsgTypes();
}

TzLogger::~TzLogger() {
    for (quint8 kind = 0; kind < KindCount; ++kind) {
        TLogFamily family = Family(kind);
        CloseLogFile(family);
    }
}

// When ChangeFilePath returns false, the open files stay as they are. Otherwise each kind's file
// is closed and its record's InitVars runs, so the next line chooses a file in the new folder.
void TzLogger::SetFilePath(const QString& value) {
    if (!ChangeFilePath(value))
        return;
    for (quint8 kind = 0; kind < KindCount; ++kind) {
        TLogFamily family = Family(kind);
        CloseLogFile(family);
        family.Rec.InitVars();
    }
}

QString TzLogger::GetTitle() const {
    // A rule of 43 underscores, then the base's title information, each followed by CR LF.
    return GenStr(43, QLatin1Char('_')) + LogLineBreak + GetTitleInfo() + LogLineBreak;
}

// ---- Logging operations ----------------------------------------------------------------------

void TzLogger::LogMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    // Same as LogNormalMsg: no code, so the line carries no label and is not counted.
    LogMsgRtn(fkNormal, QString(), AMsg, ALevel);
}

void TzLogger::LogNormalMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogMsgRtn(fkNormal, QString(), AMsg, ALevel);
}

void TzLogger::LogProcessMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogMsgRtn(fkNormal, ProcessedAbbr, AMsg, ALevel);
}

void TzLogger::LogErrorMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    // One LogErrorMsg adds 1 to the E count, not 2. The normal copy passes ErrorAbbr as the
    // label-only abbreviation, and only the error log copy, which passes it as the code, counts.
    // Warnings below work the same way.
    LogMsgRtn(fkNormal, QString(), AMsg, ALevel, ErrorAbbr); // labelled, counted once below
    LogMsgRtn(fkError, ErrorAbbr, AMsg, ALevel);
}

void TzLogger::LogWarningMsg(const QString& AMsg, TLineIndentLevel ALevel) {
    LogMsgRtn(fkNormal, QString(), AMsg, ALevel, WarningAbbr);
    LogMsgRtn(fkWarning, WarningAbbr, AMsg, ALevel);
}

void TzLogger::LogNormalPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped) {
    LogPlainRtn(fkNormal, AMsg, ALevel, aTimeStamped);
}

void TzLogger::LogErrorPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped) {
    LogPlainRtn(fkError, AMsg, ALevel, aTimeStamped);
}

void TzLogger::LogWarningPLainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped) {
    LogPlainRtn(fkWarning, AMsg, ALevel, aTimeStamped);
}

void TzLogger::LogAllPlainMsg(const QString& AMsg, TLineIndentLevel ALevel, bool aTimeStamped) {
    // Writes the same line to the normal, error and warning logs, in that order.
    for (quint8 kind = 0; kind < KindCount; ++kind)
        LogPlainRtn(kind, AMsg, ALevel, aTimeStamped);
}

void TzLogger::LogMsgAllErrWrnCounts() {
    LogAllPlainMsg(QStringLiteral("Line Types Logged : Error Lines: ") +
                       QString::number(GetMsgCount(ErrorAbbr)) +
                       QStringLiteral(" Warning Lines: ") +
                       QString::number(GetMsgCount(WarningAbbr)),
                   ilRoot, true);
}

void TzLogger::LogPlainRtn(quint8 kind, const QString& AMsg, TLineIndentLevel ALevel,
                           bool aTimeStamped) {
    // The code is chosen by aTimeStamped and then goes through the same path as a labelled
    // message.
    LogMsgRtn(kind, aTimeStamped ? PlainStampedCode : PlainCode, AMsg, ALevel);
}

// A type abbreviation labels the line without counting it; otherwise the code labels it and
// counts it (no code: no label).
void TzLogger::LogMsgRtn(quint8 kind, const QString& code, const QString& AMsg,
                         TLineIndentLevel ALevel, const QString& abbr) {
    FLineIndentLevel = ALevel;
    // The file is chosen before the text is built. If choosing raises, FormatAndCountMsgByType is
    // never reached from this call and no count changes.
    const QString fullName = FFilePath + GetNextFileName(kind);
    const QString text = BuildLineText(code, AMsg, [&] {
        // A blank abbr means the code both labels and counts. A given abbr labels the line but
        // leaves every count unchanged.
        return abbr.trimmed().isEmpty() ? FormatAndCountMsgByType(code, AMsg, true)
                                        : FormatAndCountMsgByType(abbr, AMsg, false);
    });
    TLogFamily family = Family(kind);
    WriteLogLine(family, fullName, text);
}

// ---- Message types -----------------------------------------------------------------------------

QString TzLogger::FormatAndCountMsgByType(const QString& abbr, const QString& AMsg, bool count) {
    // With a blank abbreviation the message is returned unchanged and nothing is counted.
    if (abbr.trimmed().isEmpty())
        return AMsg;
    // An abbreviation that is not registered goes to GetMsgType's Raise.
    TMsgType& type = GetMsgType(abbr);
    if (count)
        type.IncCount();
    // For example, "<Error>: disk full" for abbreviation E and message "disk full".
    return QLatin1Char('<') + type.Descr() + QStringLiteral(">: ") + AMsg;
}

void TzLogger::AddDefMsgTypes() {
    // Clearing first means that calling this again sets all counts to 0 and drops any types added
    // since.
    ClearMsgTypes();
    AddMsgType(ErrorAbbr, QStringLiteral("Error"));
    AddMsgType(WarningAbbr, QStringLiteral("Warning"));
    AddMsgType(ProcessedAbbr, QStringLiteral("Processed"));
}

void TzLogger::AddMsgType(const QString& abbr, const QString& descr) {
    // The abbreviation is stored trimmed; the description is stored as given.
    const QString key = abbr.trimmed();
    if (key.isEmpty())
        return;
    if (descr.trimmed().isEmpty())
        Raise("AddMsgType", QStringLiteral("Blank Message Type description not allowed"));
    // The lookup ignores letter case, so adding "e" after "E" raises.
    if (FindMsgType(key))
        Raise("AddMsgType", QStringLiteral("Message Type already exists: ") + key +
                                QStringLiteral(" -- ") + descr);
    FMsgTypes.push_back(std::make_unique<TMsgType>(key, descr));
}

TMsgType* TzLogger::FindMsgType(const QString& abbr) const {
    const QString key = abbr.trimmed();
    for (const auto& type : FMsgTypes) {
        // Letter case and surrounding spaces are ignored; the first matching type wins.
        if (type->Abbr().compare(key, Qt::CaseInsensitive) == 0)
            return type.get();
    }
    return nullptr;
}

TMsgType& TzLogger::GetMsgType(const QString& abbr) {
    TMsgType* type = FindMsgType(abbr);
    if (!type)
        Raise("GetMsgType", QStringLiteral("Message Type abbreviation not found: ") + abbr);
    return *type;
}

qint32 TzLogger::GetMsgCount(const QString& abbr) const {
    const TMsgType* type = FindMsgType(abbr);
    return type ? type->MsgCount() : 0;
}

qint32 TzLogger::GrandTotal() const {
    qint32 total = 0;
    for (const auto& type : FMsgTypes)
        total += type->MsgCount();
    return total;
}

// ---- Files and labels ------------------------------------------------------------------------

TzLoggerBase::TLogFamily TzLogger::Family(quint8 kind) {
    // Both arrays are indexed by kind and must keep the order of KindTails and TLogFileKind.
    TTextFile* const files[KindCount] = {&FNrmLogFile, &FErrLogFile, &FWrnLogFile};
    ILogView* const views[KindCount] = {FNrmLogView, FErrLogView, FWrnLogView};
    // This check comes before files[kind] and views[kind] are read, so a bad kind raises instead
    // of reading past the arrays.
    TFileSetRec& rec = FFileSet.getFileSetRec(kind); // checks the kind
    return TLogFamily{rec, KindTails[kind], *files[kind], views[kind]};
}

ILogLabel* TzLogger::Label(quint8 kind) const {
    ILogLabel* const labels[KindCount] = {FNrmFileNameLabel, FErrFileNameLabel, FWrnFileNameLabel};
    // A kind out of range gives no label, just as an unset label does.
    return kind < KindCount ? labels[kind] : nullptr;
}

// Choosing one kind's file refreshes the labels of all three, which chooses the files of the
// other kinds too: the first line of any kind starts all three files.
QString TzLogger::GetNextFileName(quint8 kind) {
    TLogFamily family = Family(kind);
    // While set, a GetFullFileName for this kind reached during the choice returns the current
    // name without starting another choice of the same kind.
    FChoosing[kind] = true;
    QString name;
    try {
        name = ChooseCurrFileName(family);
    } catch (...) {
        // The flag is cleared and the labels are shown before the rethrow, so a later line can try
        // to choose again.
        FChoosing[kind] = false;
        ShowFileNameLabels();
        throw;
    }
    FChoosing[kind] = false;
    // With all names empty, choosing the normal file refreshes the error label. Its empty name
    // starts the error choice, whose own refresh starts the warning choice, so all three names are
    // set before the first line is written.
    UpdateAllFileNameLabels();
    return name;
}

QString TzLogger::GetFullFileName(quint8 kind) {
    const TFileSetRec& rec = FFileSet.getFileSetRec(kind);
    // Chooses only when the kind has no current name and is not already being chosen. A kind with
    // a name just returns the folder plus that name.
    if (rec.CurrFileName().isEmpty() && !FChoosing[kind])
        GetNextFileName(kind);
    return FFilePath + rec.CurrFileName();
}

// Queued messages run once after all three labels: letting them run after each label too
// would cost every line three more turns of the event loop.
void TzLogger::UpdateAllFileNameLabels() {
    for (quint8 kind = 0; kind < KindCount; ++kind)
        UpdateFileNameLabel(kind);
    // Queued messages are processed only after all three captions are set.
    ProcessMessages();
}

void TzLogger::UpdateFileNameLabel(quint8 kind) {
    const QString fullName = GetFullFileName(kind);
    if (ILogLabel* label = Label(kind))
        label->SetCaption(fullName);
}

// After a failed choice: the labels show what is known, without choosing again.
void TzLogger::ShowFileNameLabels() {
    for (quint8 kind = 0; kind < KindCount; ++kind) {
        if (ILogLabel* label = Label(kind))
            label->SetCaption(FFilePath + FFileSet.getFileSetRec(kind).CurrFileName());
    }
}
