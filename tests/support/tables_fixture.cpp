// Making the handler's tables in a test folder.
#include "tables_fixture.h"

#include "program_folder.h"

#include "data/tbtool.h"
#include "util/inifiles.h"

#include <QDir>

namespace {

// Writes one CSV line per fixture employee after the header, each with Status "A": {101, "Ann",
// "Archer"} gives "101,Ann,Archer,A".
QByteArray EmployeesCsv() {
    QByteArray csv = "EmpID,FirstName,LastName,Status\n";
    for (const FixtureEmployee& e : FixtureEmployees)
        csv += QStringLiteral("%1,%2,%3,A\n").arg(e.EmpID).arg(e.FirstName, e.LastName).toUtf8();
    return csv;
}

QByteArray TimeZonesCsv() {
    QByteArray csv = "TznID,TznCode,Description,GmtOffsetSign,GmtOffset,DayLightSaving\n";
    // The format uses %2 twice, so the description is the code plus " zone": {1, "EST", "-",
    // "05:00:00", "Y"} gives "1,EST,EST zone,-,05:00:00,Y".
    for (const FixtureTimeZone& z : FixtureTimeZones)
        csv += QStringLiteral("%1,%2,%2 zone,%3,%4,%5\n")
                   .arg(z.TznID)
                   .arg(z.TznCode, z.GmtOffsetSign, z.GmtOffset, z.DayLightSaving)
                   .toUtf8();
    return csv;
}

} // namespace

void CreateHandlerTables(const QString& localDir, const QString& productDir) {
    // The files are made before the imports; the two local tables stay empty.
    tbtool::CreateTableFile(localDir, QStringLiteral("LocalJEXMaster"));
    tbtool::CreateTableFile(localDir, QStringLiteral("LocalEmployeeMaster"));
    tbtool::CreateTableFile(productDir, QStringLiteral("EmployeeMaster"));
    tbtool::CreateTableFile(productDir, QStringLiteral("TimeZoneMaster"));
    tbtool::ImportTableCsv(productDir, QStringLiteral("EmployeeMaster"), EmployeesCsv());
    tbtool::ImportTableCsv(productDir, QStringLiteral("TimeZoneMaster"), TimeZonesCsv());
}

// The dispatch zone is written as a decimal string, so the default 1 gives DispatchTimeZone=1 in
// [TimeZones].
void WriteProductSettings(const QString& productDir, int dispatchTznId) {
    const QString ini = QDir(productDir).filePath(QStringLiteral("qivsys.ini"));
    const struct {
        const char* Section;
        const char* Key;
        QString Value;
    } settings[] = {
        {"PhoneCallInSystem", "Enabled", QStringLiteral("1")},
        {"SCHEDULE", "StartDayOfWeek", QStringLiteral("1")},
        {"TimeZones", "Enabled", QStringLiteral("1")},
        {"TimeZones", "DispatchTimeZone", QString::number(dispatchTznId)},
        {"TimeZones", "DaylightSavingRegion", QStringLiteral("1")},
    };
    for (const auto& s : settings)
        SetIniStr(ini, QString::fromLatin1(s.Section), QString::fromLatin1(s.Key), s.Value);
}

void ImportRows(const QString& dir, const QString& tableName, const QByteArray& csv) {
    tbtool::ImportTableCsv(dir, tableName, csv);
}

// Exports the table as CSV and pairs the names on the header line with the fields of each later
// line; a line shorter than the header gets "" for the missing columns through value(). An export
// with no lines gives no rows, because the loop starts past the header.
QList<QMap<QString, QString>> TableRows(const QString& dir, const QString& tableName) {
    const QList<QStringList> lines =
        tbtool::ParseCsv(QString::fromUtf8(tbtool::ExportTableCsv(dir, tableName)));
    QList<QMap<QString, QString>> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QMap<QString, QString> row;
        for (qsizetype c = 0; c < lines.first().size(); ++c)
            row.insert(lines.first().at(c), lines.at(i).value(c));
        rows.append(row);
    }
    return rows;
}

void InstallHandlerTables(const ProgramFolder& program) {
    // The program's data folder serves as both the local and the product folder.
    CreateHandlerTables(program.DataDir(), program.DataDir());
    WriteProductSettings(program.DataDir());
}
