// Creating table files and importing and exporting rows as CSV.
#include "tbtool.h"

#include "sqlitefile.h"
#include "tbdict.h"
#include "tberror.h"
#include "tbfields.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tbtool {

namespace {

using tbsql::QuoteIdent;

const TtbTableDef& DefOf(const QString& tableName) {
    const TtbTableDef* def = FindTableDef(tableName);
    // The error for an unknown table lists every table of the dictionary.
    if (!def) {
        QStringList known;
        for (const TtbTableDef& each : TableDefs())
            known.append(each.TableName);
        throw EDatabaseError(QStringLiteral("\"%1\" is not a table of the data dictionary (%2)")
                                 .arg(tableName, known.join(u", ")));
    }
    return *def;
}

QString ExistingFile(const QString& folder, const TtbTableDef& def) {
    const QString path = platform::ResolveFamilyFile(folder, def.FileName);
    if (!QFileInfo(path).isFile())
        throw EDatabaseError(QStringLiteral("Table \"%1\": the file \"%2\" does not exist")
                                 .arg(def.TableName, path));
    return path;
}

// The data field of each header column.
QList<TtbFieldDef> HeaderFields(const TtbTableDef& def, const QStringList& header) {
    QList<TtbFieldDef> fields;
    for (const QString& name : header) {
        const TtbFieldDef* field = def.FindField(name.trimmed());
        if (!field || field->Kind != TtbFieldKind::Data)
            throw EDatabaseError(QStringLiteral("Table \"%1\": \"%2\" is not a column of the table")
                                     .arg(def.TableName, name));
        // Fields are compared by the name they resolve to, so two header spellings that resolve to
        // the same field are caught.
        for (const TtbFieldDef& seen : fields) {
            if (seen.Name == field->Name)
                throw EDatabaseError(QStringLiteral("Table \"%1\": the column \"%2\" is given "
                                                    "twice")
                                         .arg(def.TableName, field->Name));
        }
        fields.append(*field);
    }
    return fields;
}

QString InsertSql(const TtbTableDef& def, const QList<TtbFieldDef>& fields) {
    QStringList names;
    for (const TtbFieldDef& field : fields)
        names.append(QuoteIdent(field.Name));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuoteIdent(def.TableName), names.join(u", "),
             QStringList(names.size(), QStringLiteral("?")).join(u", "));
}

void InsertRow(tbsql::Connection& db, const QString& sql, const QList<TtbFieldDef>& fields,
               const QStringList& values, int lineNo) {
    // Each row must have exactly as many values as the header has columns.
    if (values.size() != fields.size())
        throw EDatabaseError(QStringLiteral("Line %1: %2 values for %3 columns")
                                 .arg(lineNo)
                                 .arg(values.size())
                                 .arg(fields.size()));
    tbsql::Statement insert(db, sql);
    for (int i = 0; i < fields.size(); ++i) {
        // Conversion and insert errors are raised again with the CSV line number in front of them.
        try {
            insert.Bind(i + 1, tbstore::FromText(fields.at(i), values.at(i)));
        } catch (const EDatabaseError& e) {
            throw EDatabaseError(QStringLiteral("Line %1: %2").arg(lineNo).arg(e.Message()));
        }
    }
    try {
        insert.Step();
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Line %1: %2").arg(lineNo).arg(e.Message()));
    }
}

// Reads one field starting at pos; pos ends on the character after it.
// line: the line on which the field begins, for the message about a quote left open.
QString ParseField(const QString& text, qsizetype& pos, int line) {
    QString field;
    if (pos < text.size() && text.at(pos) == QLatin1Char('"')) {
        // The position of the opening quote is kept, so an unclosed quote can be reported by line
        // and column.
        const qsizetype quote = pos++;
        bool closed = false;
        while (pos < text.size() && !closed) {
            const QChar c = text.at(pos++);
            // Inside quotes, a doubled quote stands for one quote character.
            if (c != QLatin1Char('"'))
                field.append(c);
            else if (pos < text.size() && text.at(pos) == QLatin1Char('"'))
                field.append(text.at(pos++));
            else
                closed = true;
        }
        // Taking the rest of the text as one value would hide a damaged file.
        if (!closed) {
            // The column is counted from the last newline before the quote. quote == 0 is handled
            // apart, because a start of -1 would make lastIndexOf search from the end. Example: in
            // "a\n1,\"x" the quote is at 4, the line starts at 2, so the column is 3.
            const qsizetype lineStart =
                quote == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), quote - 1) + 1;
            const qsizetype column = quote - lineStart + 1;
            throw EDatabaseError(
                QStringLiteral("CSV line %1, column %2: the quoted field is never closed")
                    .arg(line)
                    .arg(column));
        }
    }
    // Characters after a closing quote, up to the separator, are appended as they are. For
    // example, "\"ab\"c," reads as abc.
    while (pos < text.size() && text.at(pos) != QLatin1Char(',') &&
           text.at(pos) != QLatin1Char('\n') && text.at(pos) != QLatin1Char('\r'))
        field.append(text.at(pos++));
    return field;
}

} // namespace

void CreateTableFile(const QString& folder, const QString& tableName) {
    const TtbTableDef& def = DefOf(tableName);
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("The folder \"%1\" cannot be made").arg(folder));
    // An existing file is found with the same resolution Open uses, but the new file is made at
    // the plain file name inside the folder.
    const QString existing = platform::ResolveFamilyFile(folder, def.FileName);
    if (QFileInfo::exists(existing))
        throw EDatabaseError(QStringLiteral("Table \"%1\": the file \"%2\" exists already")
                                 .arg(def.TableName, existing));
    const QString path = QDir(folder).filePath(def.FileName);
    try {
        tbsql::Connection db(path, tbsql::OpenMode::Create);
        tbsql::Transaction transaction(db);
        for (const QString& statement : CreateTableStatements(def))
            db.Exec(statement);
        transaction.Commit();
    } catch (...) {
        // The file is removed after any failure, including a failed connect.
        QFile::remove(path); // no half-made table file stays behind
        throw;
    }
}

int ImportTableCsv(const QString& folder, const QString& tableName, const QByteArray& csv) {
    const TtbTableDef& def = DefOf(tableName);
    QList<int> lineNumbers;
    // lineNumbers runs parallel to rows and holds the line on which each row begins.
    const QList<QStringList> rows = ParseCsv(QString::fromUtf8(csv), &lineNumbers);
    if (rows.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Table \"%1\": the CSV text has no header line").arg(def.TableName));
    const QList<TtbFieldDef> fields = HeaderFields(def, rows.first());
    tbsql::Connection db(ExistingFile(folder, def), tbsql::OpenMode::ReadWrite);
    const QString sql = InsertSql(def, fields);
    // The whole import is one transaction. The count returned leaves out the header row.
    tbsql::Transaction transaction(db);
    for (qsizetype i = 1; i < rows.size(); ++i)
        InsertRow(db, sql, fields, rows.at(i), lineNumbers.at(i));
    transaction.Commit();
    return int(rows.size() - 1);
}

QByteArray ExportTableCsv(const QString& folder, const QString& tableName) {
    const TtbTableDef& def = DefOf(tableName);
    tbsql::Connection db(ExistingFile(folder, def), tbsql::OpenMode::ReadOnly);
    const QList<TtbFieldDef> fields = def.DataFields();
    QStringList names;
    QStringList columns;
    for (const TtbFieldDef& field : fields) {
        names.append(field.Name);
        columns.append(QuoteIdent(field.Name));
    }
    // The header holds the dictionary names of the data fields, in field order.
    QString out = CsvLine(names);
    // Rows are exported in rowid order.
    tbsql::Statement select(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                    .arg(columns.join(u", "), QuoteIdent(def.TableName)));
    while (select.Step()) {
        QStringList values;
        for (int i = 0; i < fields.size(); ++i)
            values.append(tbstore::ToText(fields.at(i), select.Column(i)));
        out += CsvLine(values);
    }
    return out.toUtf8();
}

QList<QStringList> ParseCsv(const QString& text, QList<int>* lineNumbers) {
    QList<QStringList> rows;
    qsizetype pos = 0;
    int line = 1;
    while (pos < text.size()) {
        // The first line of the row is recorded, so a row with a quoted field spread over several
        // lines is reported where it begins.
        const int firstLine = line;
        QStringList row;
        for (;;) {
            const qsizetype start = pos;
            row.append(ParseField(text, pos, line));
            // Newlines inside a quoted field move the line count on.
            line += int(text.mid(start, pos - start).count(QLatin1Char('\n')));
            if (pos >= text.size() || text.at(pos) != QLatin1Char(','))
                break;
            ++pos;
        }
        // Both "\r\n" and "\n" end a row.
        if (pos < text.size() && text.at(pos) == QLatin1Char('\r'))
            ++pos;
        if (pos < text.size() && text.at(pos) == QLatin1Char('\n')) {
            ++pos;
            ++line;
        }
        // Only a row that is one empty field is skipped. A line holding just "," has two fields
        // and is kept.
        if (row.size() == 1 && row.first().isEmpty())
            continue; // a blank line
        rows.append(row);
        if (lineNumbers)
            lineNumbers->append(firstLine);
    }
    return rows;
}

QString CsvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        // A field is quoted only when it holds a comma, a quote or a line break; its quotes are
        // doubled.
        const bool needsQuotes =
            field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
            field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
        quoted.append(
            needsQuotes ? QLatin1Char('"') +
                              QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                              QLatin1Char('"')
                        : field);
    }
    // Every line ends with "\n", including the last one.
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace tbtool
