// Looking into table files below the table layer.
#include "data_test_support.h"

#include "data/sqlitefile.h"

using tbsql::Connection;
using tbsql::OpenMode;
using tbsql::QuoteIdent;
using tbsql::Statement;

// Both parameters are bound to rowid. With 0, "? = 0" matches every row, and ORDER BY rowid LIMIT
// 1 picks the first; otherwise only that rowid matches. typeof gives the engine's own type name.
// With no row, Type is "no row" and Value is a null QVariant.
StoredValue Stored(const QString& file, const QString& table, const QString& column, qint64 rowid) {
    Connection db(file, OpenMode::ReadOnly);
    Statement select(db, QStringLiteral("SELECT typeof(%1), %1 FROM %2 WHERE ? = 0 OR rowid = ? "
                                        "ORDER BY rowid LIMIT 1")
                             .arg(QuoteIdent(column), QuoteIdent(table)));
    select.Bind(1, rowid);
    select.Bind(2, rowid);
    if (!select.Step())
        return {QStringLiteral("no row"), QVariant()};
    return {select.Column(0).toString(), select.Column(1)};
}

QStringList TableColumns(const QString& file, const QString& table) {
    Connection db(file, OpenMode::ReadOnly);
    Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(table)));
    QStringList columns;
    while (info.Step())
        columns.append(info.Column(1).toString() + QLatin1Char(' ') + info.Column(2).toString());
    return columns;
}

QStringList TableIndexes(const QString& file, const QString& table) {
    Connection db(file, OpenMode::ReadOnly);
    // "sql IS NOT NULL" leaves out the indexes SQLite makes by itself for UNIQUE or PRIMARY KEY
    // constraints, which have no stored SQL. Only declared indexes are listed.
    Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "tbl_name = ? AND sql IS NOT NULL ORDER BY name"));
    list.Bind(1, table);
    QStringList indexes;
    while (list.Step()) {
        const QString name = list.Column(0).toString();
        // In index_info rows, column 2 is the column name. Columns are joined with '+' in index
        // order, for example "ix: EmpID+Date".
        Statement info(db, QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdent(name)));
        QStringList columns;
        while (info.Step())
            columns.append(info.Column(2).toString());
        indexes.append(name + QStringLiteral(": ") + columns.join(QLatin1Char('+')));
    }
    return indexes;
}

int RowCount(const QString& file, const QString& table) {
    Connection db(file, OpenMode::ReadOnly);
    // The helper reads the single count row; it expects the table to exist.
    Statement count(db, QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdent(table)));
    count.Step();
    return count.Column(0).toInt();
}

void ExecSql(const QString& file, const QString& sql) {
    // This helper opens with OpenMode::Create, unlike the read-only helpers, because it runs
    // statements that change the file.
    Connection db(file, OpenMode::Create);
    db.Exec(sql);
}
