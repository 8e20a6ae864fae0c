// Setting up table files: what the tavl-tables tool does.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Setting up table files: what the tavl-tables tool does for installations, the demo and the
// tests. Tables are those of the data dictionary (names compared without regard to letter
// case). Failures raise EDatabaseError with a text naming the table, file, line or column.
namespace tbtool {

// Creates the empty file of the table, with its columns and indexes, in the folder (made when
// missing). An existing file is never replaced.
void CreateTableFile(const QString& folder, const QString& tableName);

// Adds the rows of a CSV text (UTF-8, a header line of column names in any order and letter
// case, values in their stored forms, empty for none) to the table's existing file. All rows
// or none are added. Returns the number of rows added.
int ImportTableCsv(const QString& folder, const QString& tableName, const QByteArray& csv);

// Every row of the table as CSV: a header line of the columns in order, then the rows in
// the order they were added, values in their stored forms.
QByteArray ExportTableCsv(const QString& folder, const QString& tableName);

// CSV as the tool reads and writes it: fields separated by ",", a field holding ",", '"' or a
// line break quoted with '"' and its '"' doubled; lines end with LF or CR LF.
QList<QStringList> ParseCsv(const QString& text, QList<int>* lineNumbers = nullptr);
QString CsvLine(const QStringList& fields);

} // namespace tbtool
