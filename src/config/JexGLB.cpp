// The global settings: their defaults and reading them from the INI files at start.
#include "JexGLB.h"

#include "JexPVAR.h"
#include "registry.h"
#include "zInter.h"

#include "platform/files.h"
#include "platform/ui.h"
#include "time/Ztimrtns.h"
#include "util/filrtns.h"
#include "util/inifiles.h"
#include "util/othrtns.h"
#include "util/strrtns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <exception>

// Each global below holds its default until SetGlobalVariables runs ReadIniToGlb, which overwrites
// most of them from TAVL.INI, Version.INI and the company's qivsys.ini.
QString GlbTraceViewFileName;
QString GlbIDHandle;
// MirnWebIdlTime replaces this, except that a value below 1, such as a missing key read as 0,
// becomes 2 again through AtLeast.
int GlbMirnWebHandlerIdlTime = 2;
QString GlbLogFilePath;
// ReadSetupSection raises any value below 10 to 10, and any MaxLogFilesToKeep below 1 to 100.
int GlbMaximumLogKiloBytes = 10;
bool GlbAutoChangeLogWhenOverLoad = false;
int GlbMaxLogFilesToKeep = 100;
TDateTime GlbMirnWebHandlerReStartTime = 0;
bool GlbMnHnMemLogging = false;
int GlbMnHnMemLogRestartLimit = 3;
// Read from [Setup] MirnWebHandlerReStartLastDate at start and written back to it by
// WriteMirnWebHandlerReStartLastDateToIni.
TDateTime GlbMirnWebHandlerReStartLastDate = NoDateValue;
bool GlbNotIntegratedWithQIVMode = false;
bool GlbIsAltDatabaseEnabled = false;
QString FirstCompanyDBPath;
QString VersionNo;
QString UpdVersionNo;
// Key IP of section [URL]. CheckWebAddress requires an http or https address here, and
// CompanySysIniSection puts its untrimmed text in the section name, so the stored positions belong
// to the exact address text.
QString GLbUrlWeb;
QString GlbUserName;
QString GlbPassword;
QString GlbTencyName;
QString GlbLastUpdateTime;
// The download positions from qivsys.ini. ReadCompanySysIni empties both first, so a missing file
// means both lists start from an empty position.
QString GlbLandLineCallId;
QString GlbGpsPatrolId;

QString GlbExePath;
QString GlbLocalDataDir;
QString GlbToken;
QString GlbClnUpdateTime;
QString GlbSitUpdateTime;
QString GlbPostUpdateTime;
bool QuitSystem = false;
QString JexCallHandlerFormCaption = QStringLiteral("TAVL - MIRN WEB Handler");
QString JexActyHandlerFormCaption = QStringLiteral("TAVL - QIV Activity Handler");
QString JexEmpHandlerFormCaption = QStringLiteral("TAVL - Employee Sync Handler");
QString JexCallHandlerLogNamePrefix = QStringLiteral("MnHn");
QString JexActyHandlerLogNamePrefix = QStringLiteral("AvHn");
QString EsHnLogNamePrefix = QStringLiteral("EsHn");
QString RegPath;
bool Chained = false;
QString BrnID;

QString MainIniName;
QString VersionIniName;
QString MainIniFileName;
QString TempFilesPath;
QString LastUsedDataIniFullFileName;

// Set only by RequestTerminate. The start-up functions return early after setting it, so whoever
// runs the start-up must check it afterwards.
bool TerminateRequested = false;

QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
QString LongTimeFormat = QStringLiteral("hh:mm:ss");

// Message ids stay 0 until RegisterTavlMessages stores RegStr's result for each name.
quint16 JEXRestore = 0;
quint16 JEXOpenConnection = 0;
quint16 JEXCloseConnection = 0;
quint16 JEXEndConnectionNow = 0;
quint16 JEXEndCallHandlerNow = 0;
quint16 JEXEndConnectionWait = 0;
quint16 JEXEndCallHandlerWait = 0;
quint16 JEXOpenCallHandler = 0;
quint16 JEXCloseCallHandler = 0;
quint16 JEXOpenActyHandler = 0;
quint16 JEXCloseActyHandler = 0;
quint16 JEXEndActyHandlerNow = 0;
quint16 JEXEndActyHandlerWait = 0;
quint16 JEXOpenEmpHandler = 0;
quint16 JEXCloseEmpHandler = 0;
quint16 JEXEndEmpHandlerNow = 0;
quint16 JEXEndEmpHandlerWait = 0;
quint16 msgCloseSystem = 0;
quint16 msgRestoreWind = 0;
quint16 msgReleaseResources = 0;

namespace {

// GlobalSettingsStartUp deletes the previous layout key at every start and uses the current one as
// RegPath.
const QString PreviousLayoutKey =
    QStringLiteral("Software\\VYX\\TAVL\\ControlPanel\\FormInfo\\V2016.002");
const QString CurrentLayoutKey =
    QStringLiteral("Software\\VYX\\TAVL\\ControlPanel\\FormInfo\\V2016.003");

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Gives the replacement, not the minimum, for a value that is too small: AtLeast(0, 1, 2) is 2,
// while AtLeast(5, 1, 2) stays 5.
int AtLeast(int value, int minimum, int replacement) {
    return value < minimum ? replacement : value;
}

// Shows the normal cursor while the message is up, because SetGlobalVariables holds the hourglass
// for the whole start-up.
void ShowStartUpMessage(const QString& text) {
    const platform::CursorGuard cursor(platform::IUserInterface::Cursor::Default);
    platform::UserInterface().ShowMessage(text);
}

// GlbExePath must be set before this runs, because a LogFilePath folder that does not exist is
// replaced by the Logs folder under it, which is then created.
void ReadGlobalSection() {
    const QString section = QStringLiteral("Global");
    GlbTraceViewFileName = GetIniStr(MainIniName, section, QStringLiteral("TraceViewFileName"));
    GlbIDHandle = GetIniStr(MainIniName, section, QStringLiteral("IDHandle"));
    GlbMirnWebHandlerIdlTime =
        AtLeast(GetIniInt(MainIniName, section, QStringLiteral("MirnWebIdlTime")), 1, 2);
    const QString logPath = GetIniStr(MainIniName, section, QStringLiteral("LogFilePath"));
    GlbLogFilePath = logPath;
    if (!DirExists(logPath)) {
        ShowStartUpMessage(QStringLiteral("Log File directory (") + logPath +
                           QStringLiteral(") does not exist, will use the default log file "
                                          "directory."));
        GlbLogFilePath = GlbExePath + QStringLiteral("Logs/");
        MkMultiDir(GlbLogFilePath);
    }
}

// The restart time is reset to 0 first, because TryStrToTime writes only when it succeeds; an
// empty or unreadable value therefore leaves 0.
void ReadSetupSection() {
    const QString section = QStringLiteral("Setup");
    GlbMaximumLogKiloBytes = GetIniInt(MainIniName, section, QStringLiteral("MaximumLogKiloBytes"));
    GlbAutoChangeLogWhenOverLoad =
        GetIniBoolean(MainIniName, section, QStringLiteral("AutoChangeLogWhenOverLoad"));
    GlbMaxLogFilesToKeep = GetIniInt(MainIniName, section, QStringLiteral("MaxLogFilesToKeep"));
    GlbMirnWebHandlerReStartTime = 0;
    TryStrToTime(GetIniStr(MainIniName, section, QStringLiteral("MirnWebHandlerReStartTime")),
                 GlbMirnWebHandlerReStartTime);
    GlbMnHnMemLogging = GetIniBoolean(MainIniName, section, QStringLiteral("MnHnMemLogging"));
    GlbMnHnMemLogRestartLimit =
        AtLeast(GetIniInt(MainIniName, section, QStringLiteral("MnHnMemLogRestartLimit")), 1, 3);
    GlbMirnWebHandlerReStartLastDate = GetDateTimeFromStdDateStr(
        GetIniStr(MainIniName, section, QStringLiteral("MirnWebHandlerReStartLastDate")));
    // Clamped after reading: 5 kilobytes becomes 10, and 0 files to keep becomes 100.
    GlbMaximumLogKiloBytes = AtLeast(GlbMaximumLogKiloBytes, 10, 10);
    GlbMaxLogFilesToKeep = AtLeast(GlbMaxLogFilesToKeep, 1, 100);
}

// An empty pwd key leaves the password empty. A value Decrypt rejects shows the reason and asks to
// terminate, but TencyName is still read.
void ReadUserSection() {
    const QString section = QStringLiteral("User");
    GlbUserName = GetIniStr(MainIniName, section, QStringLiteral("UserName"));
    const QString stored = GetIniStr(MainIniName, section, QStringLiteral("pwd"));
    GlbPassword.clear();
    QString error;
    if (!stored.trimmed().isEmpty() && !Decrypt(stored, GlbPassword, error)) {
        ShowStartUpMessage(QStringLiteral("The key \"pwd\" of section [User] in %1 cannot be "
                                          "read: %2.\rIt holds the password in its stored form: "
                                          "write the output of "
                                          "tavl-mirn-handler --encode-password there.")
                               .arg(MainIniName, error));
        RequestTerminate();
    }
    GlbTencyName = GetIniStr(MainIniName, section, QStringLiteral("TencyName"));
}

// Needs FirstCompanyDBPath and GLbUrlWeb already read, which is why ReadIniToGlb calls it last.
void ReadCompanySysIni() {
    GlbLastUpdateTime.clear();
    GlbLandLineCallId.clear();
    GlbGpsPatrolId.clear();
    const QString file = CompanySysIniFileName();
    if (!QFile::exists(platform::ResolveFamilyFile(file)))
        return;
    const QString section = CompanySysIniSection();
    GlbLastUpdateTime = GetIniStr(file, section, QStringLiteral("UpdateTime"));
    GlbLandLineCallId = GetIniStr(file, section, QStringLiteral("LastLandLineCallId"));
    GlbGpsPatrolId = GetIniStr(file, section, QStringLiteral("LastGpsPatrolId"));
}

// The web service's address must be an http(s) address: without one every request fails,
// and the stored positions are looked up under it.
bool CheckWebAddress() {
    // StrictMode makes a malformed address invalid, and the address also needs a host, so a bare
    // path or a bare host without a scheme is refused.
    const QUrl url(GLbUrlWeb.trimmed(), QUrl::StrictMode);
    const bool web =
        url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    if (web)
        return true;
    // The message tells a missing key apart from a key whose value is not a web address.
    const QString problem =
        GLbUrlWeb.trimmed().isEmpty()
            ? QStringLiteral("is missing")
            : QStringLiteral("(%1) is not an http or https address").arg(GLbUrlWeb);
    ShowStartUpMessage(QStringLiteral("The MIRN web address, key \"IP\" of section [URL] in %1, "
                                      "%2.\rWrite the web service's address there, for example "
                                      "IP=https://mirn.example.com/api")
                           .arg(MainIniName, problem));
    RequestTerminate();
    return false;
}

// Why the text cannot be settings, or nothing when it can: an INI file has sections.
QString NotSettingsReason(const QByteArray& text) {
    // A NUL byte marks the text as binary. Otherwise at least one line must begin, after blanks,
    // with a bracketed name holding no "]" or line break: "[Global]" passes, while a file of only
    // key=value lines does not.
    if (text.contains('\0'))
        return QStringLiteral("it holds binary data");
    static const QRegularExpression section(QStringLiteral(R"(^\s*\[[^\]\r\n]*\])"),
                                            QRegularExpression::MultilineOption);
    if (!section.match(QString::fromUtf8(text)).hasMatch())
        return QStringLiteral("it has no [section]");
    return QString();
}

// The temporary-files folder must exist; false when the program is to end.
bool CheckTempFilesPath() {
    // Asks before creating the folder; refusing ends the program. A failed mkdir still counts as
    // success when the folder exists by the time it is checked again.
    if (DirExists(TempFilesPath))
        return true;
    if (!Caution(QStringLiteral("Cannot Find Temporary Files Directory :") + TempFilesPath +
                 QStringLiteral("\r.. Create ?"))) {
        RequestTerminate();
        return false;
    }
    if (!QDir().mkdir(TempFilesPath) && !DirExists(TempFilesPath)) {
        ShowStartUpMessage(
            QStringLiteral("Cannot create Temporary Directory .. Exiting Appplication"));
        RequestTerminate();
        return false;
    }
    return true;
}

} // namespace

// A missing file is left to ReportMissingMainIni without a terminate request here. A file that
// cannot be opened, or whose whole content fails NotSettingsReason, shows the reason and requests
// termination.
bool CheckMainIniFile(const QString& exeDir) {
    const QString name = exeDir + QStringLiteral("TAVL.INI");
    QFile file(platform::ResolveFamilyFile(name));
    if (!file.exists()) {
        ReportMissingMainIni(name);
        return false;
    }
    QString reason;
    if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else
        reason = NotSettingsReason(file.readAll());
    if (reason.isEmpty())
        return true;
    ShowStartUpMessage(QStringLiteral("The main INI file %1 cannot be read as settings: %2.")
                           .arg(file.fileName(), reason) +
                       QStringLiteral("\r") + ProgramFolderHint());
    RequestTerminate();
    return false;
}

// WithSlash adds "/" only when FirstCompanyDBPath does not already end with one, so the path never
// gets a double slash.
QString CompanySysIniFileName() {
    return WithSlash(FirstCompanyDBPath) + QStringLiteral("qivsys.ini");
}

QString CompanySysIniSection() {
    return QStringLiteral("MIRN=") + GLbUrlWeb;
}

// Each entry pairs a global id with its message name, so one loop registers all seventeen names.
void RegisterTavlMessages() {
    const struct {
        quint16* Id;
        const char* Name;
    } messages[] = {
        {&JEXRestore, "VYX_TAVL_Launch_Pgm_Restore"},
        {&JEXOpenConnection, "VYX_TAVL_Open_Connection"},
        {&JEXCloseConnection, "VYX_TAVL_Close_Connection"},
        {&JEXEndConnectionNow, "VYX_TAVL_End_Connection_Now"},
        {&JEXEndCallHandlerNow, "VYX_TAVL_End_CallHandler_Now"},
        {&JEXEndConnectionWait, "VYX_TAVL_End_Connection_Wait"},
        {&JEXEndCallHandlerWait, "VYX_TAVL_End_CallHandler_Wait"},
        {&JEXOpenCallHandler, "VYX_TAVL_Open_CallHandler"},
        {&JEXCloseCallHandler, "VYX_TAVL_Close_CallHandler"},
        {&JEXOpenActyHandler, "VYX_TAVL_Open_ActyHandler"},
        {&JEXCloseActyHandler, "VYX_TAVL_Close_ActyHandler"},
        {&JEXEndActyHandlerNow, "VYX_TAVL_End_ActyHandler_Now"},
        {&JEXEndActyHandlerWait, "VYX_TAVL_End_ActyHandler_Wait"},
        {&JEXOpenEmpHandler, "VYX_TAVL_Open_EmployeeHandler"},
        {&JEXCloseEmpHandler, "VYX_TAVL_Close_EmployeeHandler"},
        {&JEXEndEmpHandlerNow, "VYX_TAVL_End_EmployeeHandler_Now"},
        {&JEXEndEmpHandlerWait, "VYX_TAVL_End_EmployeeHandler_Wait"},
    };
    for (const auto& m : messages)
        *m.Id = RegStr(QString::fromLatin1(m.Name));
}

void WriteMirnWebHandlerReStartLastDateToIni() {
    SetIniStr(MainIniName, QStringLiteral("Setup"), QStringLiteral("MirnWebHandlerReStartLastDate"),
              DateTimeToStdDateStr(GlbMirnWebHandlerReStartLastDate));
}

void RequestTerminate() {
    TerminateRequested = true;
}

// arguments[0], the program itself, is skipped. Chained is true when any later argument matches
// "/CHAINED" through UTrimEq.
void SeeIfChained(const QStringList& arguments) {
    Chained = false;
    for (const QString& arg : arguments.mid(1)) {
        if (UTrimEq(arg, QStringLiteral("/CHAINED")))
            Chained = true;
    }
}

// A branch id is read only when chained: from the first argument holding "/BRNID" in any case, the
// text after those six characters is trimmed, so "/BRNID 12" gives "12".
void GetBrnID(const QStringList& arguments) {
    SeeIfChained(arguments);
    BrnID.clear();
    if (!Chained)
        return;
    for (const QString& arg : arguments.mid(1)) {
        const qsizetype at = arg.indexOf(QStringLiteral("/BRNID"), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            BrnID = arg.mid(at + 6).trimmed();
            return;
        }
    }
}

// ProjectVar is built with the branch id. When its constructor throws, the error is shown and
// start-up stops before any INI file is read.
void GlobalSettingsStartUp(const QString& exeDir, const QStringList& arguments) {
    msgCloseSystem = RegStr(QStringLiteral("VYX JEX System Close"));
    msgRestoreWind =
        RegStr(QStringLiteral("VYX JEX ShowWindow ") + QCoreApplication::applicationFilePath());
    msgReleaseResources = RegStr(QStringLiteral("VYX JEX Release Resource"));
    GetBrnID(arguments);
    try {
        ProjectVar = std::make_unique<tProjectVar>(BrnID);
    } catch (const std::exception& e) {
        ShowStartUpMessage(QString::fromLocal8Bit(e.what()));
        RequestTerminate();
        return;
    }
    RegDeleteKey(PreviousLayoutKey);
    RegPath = CurrentLayoutKey;
    ProjectVar->Passed = false;
    // SetGlobalVariables works Chained out again from the arguments through SeeIfChained.
    Chained = false;
    SetGlobalVariables(exeDir, arguments);
}

// MainIniName, VersionIniName and GlbExePath must be set before ReadIniToGlb. A refused web
// address or temporary folder returns early, leaving LastUsedDataIniFullFileName unset.
void SetGlobalVariables(const QString& exeDir, const QStringList& arguments) {
    const platform::CursorGuard cursor(platform::IUserInterface::Cursor::HourGlass);
    ProjectVar->ExePath = exeDir;
    SeeIfChained(arguments);
    GlbIDHandle.clear();
    GlbExePath = exeDir;
    JexCallHandlerFormCaption = _zS(QStringLiteral("TAVL - MIRN WEB Handler"));
    JexActyHandlerFormCaption = _zS(QStringLiteral("TAVL - QIV Activity Handler"));
    JexEmpHandlerFormCaption = _zS(QStringLiteral("TAVL - Employee Sync Handler"));
    JexCallHandlerLogNamePrefix = QStringLiteral("MnHn");
    JexActyHandlerLogNamePrefix = QStringLiteral("AvHn");
    EsHnLogNamePrefix = QStringLiteral("EsHn");
    MainIniName = exeDir + QStringLiteral("TAVL.INI");
    VersionIniName = exeDir + QStringLiteral("Version.INI");
    RegisterTavlMessages();
    QuitSystem = false;
    ReadIniToGlb();
    if (!CheckWebAddress())
        return;
    MainIniFileName = ProjectVar->ExePath + QStringLiteral("TAVL") + QStringLiteral(".ini");
    TempFilesPath = exeDir + QStringLiteral("Temp/");
    if (!CheckTempFilesPath())
        return;
    // After either branch, GlbLocalDataDir is taken from ProjectVar->DataPath, and the
    // last-used-data INI is placed in that folder.
    if (Chained)
        GetPassedVariables();
    else
        SetProjectVariables();
    GlbLocalDataDir = ProjectVar->DataPath;
    LastUsedDataIniFullFileName =
        WithSlash(GlbLocalDataDir) + QStringLiteral("TAVLLastUsedData.ini");
}

// The order matters: FirstCompanyDBPath and GLbUrlWeb are read before ReadCompanySysIni, which
// builds its file name and section from them.
void ReadIniToGlb() {
    ReadGlobalSection();
    ReadSetupSection();
    GlbNotIntegratedWithQIVMode = GetIniBoolean(MainIniName, QStringLiteral("Qiv Integration"),
                                                QStringLiteral("NotIntegrated"));
    GlbIsAltDatabaseEnabled = GetIniBoolean(MainIniName, QStringLiteral("Database Setup"),
                                            QStringLiteral("IsAltDatabaseEnabled"));
    FirstCompanyDBPath = GetIniStr(MainIniName, QStringLiteral("Database Setup"),
                                   QStringLiteral("FirstCompanyDBPath"));
    VersionNo = GetIniStr(VersionIniName, QStringLiteral("Version"), QStringLiteral("VersionNo"));
    UpdVersionNo = GetIniStr(VersionIniName, QStringLiteral("Version"), QStringLiteral("UpdateNo"));
    GLbUrlWeb = GetIniStr(MainIniName, QStringLiteral("URL"), QStringLiteral("IP"));
    ReadUserSection();
    ReadCompanySysIni();
}

// The stored form is a run of decimal numbers, each followed by ".". Splitting "a.b." gives "a",
// "b" and an empty last piece, and the loop skips that last piece. Even indexes take away
// DecryptOddOffset, odd ones DecryptEvenOffset, and each result must be a code from 1 to 0xFFFF.
// An empty text gives an empty password and true.
bool Decrypt(const QString& stored, QString& password, QString& error) {
    password.clear();
    const QStringList pieces = stored.split(QLatin1Char('.'));
    // Every piece ends with "."; anything after the last one is a value typed as it is, which
    // would otherwise log in with an empty password.
    if (!pieces.last().trimmed().isEmpty()) {
        error = QStringLiteral("\"%1\" is not a run of numbers each followed by \".\"")
                    .arg(pieces.last().trimmed());
        return false;
    }
    // The last element is the text after the last "." (or the whole text without one).
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        bool ok = false;
        const int number = pieces[i].trimmed().toInt(&ok, 10);
        // The offset alternates by position, counting from the first piece, to match Encrypt.
        const int code = number - ((i % 2 == 0) ? DecryptOddOffset : DecryptEvenOffset);
        if (!ok || code < 1 || code > 0xFFFF) {
            error = QStringLiteral("piece %1 (\"%2\") is not a character code")
                        .arg(i + 1)
                        .arg(pieces[i]);
            password.clear();
            return false;
        }
        password += QChar(static_cast<char16_t>(code));
    }
    return true;
}

// The inverse of Decrypt: each character's code plus the offset of its position, followed by ".".
// A non-empty result therefore always ends with ".", and an empty password gives an empty text.
QString Encrypt(const QString& password) {
    QString stored;
    for (qsizetype i = 0; i < password.size(); ++i) {
        const int offset = (i % 2 == 0) ? DecryptOddOffset : DecryptEvenOffset;
        stored += QString::number(password[i].unicode() + offset) + QLatin1Char('.');
    }
    return stored;
}

// Only writes time on success. "7 PM" gives 19:00:00. "1:02:03.4" gives 400 milliseconds, because
// the fraction is cut or padded to three digits. "13" fails, since an hour alone needs a marker,
// and so does "13 PM".
bool TryStrToTime(const QString& text, TDateTime& time) {
    // The regional time format: ":" between the parts, "." before a fraction of a second, an
    // AM/PM marker after the time (an hour alone needs one).
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})(?::(\d{1,2})(?::(\d{1,2})(?:\.(\d+))?)?)?\s*([AaPp][Mm]?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const QString marker = m.captured(5).toUpper();
    if (m.captured(2).isEmpty() && marker.isEmpty())
        return false;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The fraction of a second, to the millisecond.
    const int msec =
        m.captured(4).isEmpty() ? 0 : m.captured(4).left(3).leftJustified(3, u'0').toInt();
    if (!marker.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        // With a marker, hour 12 wraps to 0 before PM adds 12: 12 AM is 0, 12 PM is 12 and 3 PM is
        // 15.
        hour = (hour % 12) + (marker.startsWith(QLatin1Char('P')) ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time = EncodeTime(hour, minute, second, msec);
    return true;
}

// Resets the formats to their defaults, year-month-day dates and 24-hour times, which DateToStr
// uses.
void SetSysDateFormat() {
    ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    LongTimeFormat = QStringLiteral("hh:mm:ss");
}

// Formats only the date part of value, with ShortDateFormat.
QString DateToStr(TDateTime value) {
    return QDateTimeFromDateTime(value).date().toString(ShortDateFormat);
}
