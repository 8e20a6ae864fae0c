// The handler's four tables as an installation sets them up.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class ProgramFolder;

// The handler's four tables as an installation sets them up with tavl-tables: the local
// tables (LocalJEXMaster, LocalEmployeeMaster) in the local data folder, the product tables
// (EmployeeMaster, TimeZoneMaster) in the product data folder, with the employees and time
// zones below. Failures raise EDatabaseError.

struct FixtureEmployee {
    int EmpID;
    const char* FirstName;
    const char* LastName;
};

struct FixtureTimeZone {
    int TznID;
    const char* TznCode;
    const char* GmtOffsetSign;
    const char* GmtOffset;
    const char* DayLightSaving;
};

inline constexpr FixtureEmployee FixtureEmployees[] = {
    {101, "Ann", "Archer"},
    {102, "Bob", "Baker"},
    {103, "Cleo", "Carter"},
};

inline constexpr FixtureTimeZone FixtureTimeZones[] = {
    {1, "EST", "-", "05:00:00", "Y"}, // North American daylight saving
    {2, "CET", "+", "01:00:00", "0"},
    {3, "UTC", "+", "00:00:00", "N"},
};

// The dispatch zone that WriteProductSettings selects unless told otherwise.
inline constexpr int FixtureDispatchTznId = 1;

// Creates the four table files and loads the employees into EmployeeMaster and the time
// zones into TimeZoneMaster. The two folders may be the same.
void CreateHandlerTables(const QString& localDir, const QString& productDir);

// Writes into "qivsys.ini" of the product folder the settings that ReadInCompanyIniVars
// accepts: call-ins enabled, schedule start day 1, time zones enabled with the dispatch zone,
// daylight-saving region 1. Other keys of the file (the "MIRN=" section) stay.
void WriteProductSettings(const QString& productDir, int dispatchTznId = FixtureDispatchTznId);

// Adds rows to a table from CSV text with a header line.
void ImportRows(const QString& dir, const QString& tableName, const QByteArray& csv);

// The rows of a table, each a map of column name to stored text ("" for no value).
QList<QMap<QString, QString>> TableRows(const QString& dir, const QString& tableName);

// A laid-out program folder made ready to run: the four tables in its data folder and the
// product settings in its qivsys.ini.
void InstallHandlerTables(const ProgramFolder& program);
