// Helpers of the data tests: looking into table files with the engine itself.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Looks into table files with the engine itself, below the table layer.

// A stored value with the engine's name of its type ("integer", "text", "null").
struct StoredValue {
    QString Type;
    QVariant Value;
};

// The column of the row with that rowid (the first row when rowid is 0).
StoredValue Stored(const QString& file, const QString& table, const QString& column,
                   qint64 rowid = 0);

// The columns as "Name TYPE", in order.
QStringList TableColumns(const QString& file, const QString& table);

// The indexes as "name: Column+Column", sorted by name.
QStringList TableIndexes(const QString& file, const QString& table);

int RowCount(const QString& file, const QString& table);

// Runs a statement on the file (to make broken files).
void ExecSql(const QString& file, const QString& sql);
