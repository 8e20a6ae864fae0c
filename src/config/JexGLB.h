// The handler's process-wide settings (Glb...) and the family's registered message ids.
#pragma once

#include "time/tdatetime.h"

#include <QString>
#include <QStringList>

// The handler's process-wide settings, read once at start from the INI files, and the
// identifiers of the family's registered window messages. The other subsystems only read
// them, except the two last ids and the last restart date, which are written back as they
// change. Folders end with "/".

// ---- Settings read from the files ----------------------------------------------------------

extern QString GlbTraceViewFileName;
extern QString GlbIDHandle;
// Idle time between two passes, in minutes (a value below 1 becomes 2).
extern int GlbMirnWebHandlerIdlTime;
extern QString GlbLogFilePath;
// Size limit of a log file in KiB (below 10 becomes 10).
extern int GlbMaximumLogKiloBytes;
extern bool GlbAutoChangeLogWhenOverLoad;
// Old log files kept (below 1 becomes 100).
extern int GlbMaxLogFilesToKeep;
// Time of day of the daily restart (midnight when missing or not a time).
extern TDateTime GlbMirnWebHandlerReStartTime;
extern bool GlbMnHnMemLogging;
// Memory-growth restart multiplier (below 1 becomes 3).
extern int GlbMnHnMemLogRestartLimit;
// Day of the last restart (the no-date value when missing or invalid).
extern TDateTime GlbMirnWebHandlerReStartLastDate;
extern bool GlbNotIntegratedWithQIVMode;
extern bool GlbIsAltDatabaseEnabled;
extern QString FirstCompanyDBPath;
extern QString VersionNo;
extern QString UpdVersionNo;
// Base address of the web service.
extern QString GLbUrlWeb;
extern QString GlbUserName;
extern QString GlbPassword;
extern QString GlbTencyName;
// From the product's system INI file, section "MIRN=" + GLbUrlWeb.
extern QString GlbLastUpdateTime;
extern QString GlbLandLineCallId;
extern QString GlbGpsPatrolId;

// ---- Settings set without a file ------------------------------------------------------------

extern QString GlbExePath;
extern QString GlbLocalDataDir;
extern QString GlbToken;
extern QString GlbClnUpdateTime;
extern QString GlbSitUpdateTime;
extern QString GlbPostUpdateTime;
// Another copy of the handler runs.
extern bool QuitSystem;
extern QString JexCallHandlerFormCaption;
extern QString JexActyHandlerFormCaption;
extern QString JexEmpHandlerFormCaption;
extern QString JexCallHandlerLogNamePrefix;
extern QString JexActyHandlerLogNamePrefix;
extern QString EsHnLogNamePrefix;
// Registry key under which the main window saves its layout.
extern QString RegPath;
// Command line: a chained start and the branch id that names the shared block.
extern bool Chained;
extern QString BrnID;

// ---- Files ----------------------------------------------------------------------------------

extern QString MainIniName;
extern QString VersionIniName;
extern QString MainIniFileName;
extern QString TempFilesPath;
extern QString LastUsedDataIniFullFileName;

// The product's system INI file: FirstCompanyDBPath + "/" + "qivsys.ini".
QString CompanySysIniFileName();
// Its section of the current web address.
QString CompanySysIniSection();

// ---- Registered messages --------------------------------------------------------------------

extern quint16 JEXRestore;
extern quint16 JEXOpenConnection;
extern quint16 JEXCloseConnection;
extern quint16 JEXEndConnectionNow;
extern quint16 JEXEndCallHandlerNow;
extern quint16 JEXEndConnectionWait;
extern quint16 JEXEndCallHandlerWait;
extern quint16 JEXOpenCallHandler;
extern quint16 JEXCloseCallHandler;
extern quint16 JEXOpenActyHandler;
extern quint16 JEXCloseActyHandler;
extern quint16 JEXEndActyHandlerNow;
extern quint16 JEXEndActyHandlerWait;
extern quint16 JEXOpenEmpHandler;
extern quint16 JEXCloseEmpHandler;
extern quint16 JEXEndEmpHandlerNow;
extern quint16 JEXEndEmpHandlerWait;
extern quint16 msgCloseSystem;
extern quint16 msgRestoreWind;
extern quint16 msgReleaseResources;

// Stores GlbMirnWebHandlerReStartLastDate as "yyyy.mm.dd" in the main INI file ("Setup",
// "MirnWebHandlerReStartLastDate"); a refused write raises EIniFileException.
void WriteMirnWebHandlerReStartLastDateToIni();

// Registers the 17 "VYX_TAVL_" messages into the globals above.
void RegisterTavlMessages();

// ---- Start-up -------------------------------------------------------------------------------

// Set when a start-up step asks the application to end (the message has been shown); the
// program then ends with a non-zero status before its window appears.
extern bool TerminateRequested;
void RequestTerminate();

// Any argument equal to "/CHAINED" (trimmed, letter case ignored) marks a chained start.
void SeeIfChained(const QStringList& arguments);
// SeeIfChained, then, when chained, BrnID from the first argument holding "/BRNID".
void GetBrnID(const QStringList& arguments);

// The start-up block: registers the messages, reads the command line, creates the project
// variables, clears the previous layout key and runs SetGlobalVariables. exeDir is the
// program folder (ending with "/"); arguments are the command line, program name first.
void GlobalSettingsStartUp(const QString& exeDir, const QStringList& arguments);
// Runs before every start-up block, so that a folder that is not an installation is left as
// it is: false (the reason shown, the program to end) when exeDir holds no TAVL.INI or one
// that cannot be read as settings.
bool CheckMainIniFile(const QString& exeDir);
void SetGlobalVariables(const QString& exeDir, const QStringList& arguments);
void ReadIniToGlb();

// The stored form of the "pwd" key: a run of decimal numbers each followed by ".", one per
// character, odd-numbered pieces holding the character code + DecryptOddOffset, even ones +
// DecryptEvenOffset. False (with the reason) when a piece is not an integer or gives no
// character, or when text follows the last "." (a password typed as it is).
constexpr int DecryptOddOffset = 37;
constexpr int DecryptEvenOffset = 71;
bool Decrypt(const QString& stored, QString& password, QString& error);
QString Encrypt(const QString& password);

// Parses a time of day as typed in the settings: "h:mm", "h:mm:ss" or "h:mm:ss.fff", each with
// an optional AM/PM marker, or an hour with a marker ("4 AM"); false when it is not a time.
bool TryStrToTime(const QString& text, TDateTime& time);

// ---- Date and time texts --------------------------------------------------------------------

// All date and time texts of the handler use these formats (set by SetSysDateFormat).
extern QString ShortDateFormat;
extern QString LongTimeFormat;
void SetSysDateFormat();
QString DateToStr(TDateTime value);
