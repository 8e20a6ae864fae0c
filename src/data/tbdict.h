// The data dictionary: the tables the handler opens or reads.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The data dictionary: the tables this handler opens or reads, each with its file name, its
// fields in order and its index names. A table is one SQLite file in its database's folder
// holding one table of the same name; its columns are the data fields below, in order.

enum class TtbFieldType {
    AutoInc,  // 32-bit, numbered by the engine
    Integer,  // 32-bit signed
    SmallInt, // 16-bit signed
    String,   // at most Size single-byte characters
    Date,     // day only, stored 'YYYY-MM-DD'
    Time,     // time of day only, stored 'HH:MM:SS'
    Boolean,  // stored 0 or 1
};

// Calculated and lookup fields belong to the component, not to the file: they have no
// column and read as empty.
enum class TtbFieldKind { Data, Calculated, Lookup };

struct TtbFieldDef {
    QString Name;
    TtbFieldType Type = TtbFieldType::Integer;
    int Size = 0; // text width; 0 for the other types
    TtbFieldKind Kind = TtbFieldKind::Data;
};

// A list of downloaded records whose rows a table keeps, and the field of the row that holds
// the record's id (cut to its width).
struct TtbSourceListDef {
    QString List;
    QString IdField;
};

struct TtbTableDef {
    QString TableName;
    QString FileName;
    QList<TtbFieldDef> Fields;
    // Index names as the engine names the keys: " 7 - ActivityState+ActivityDate+ActivityTime".
    QStringList IndexNames;
    // The lists of downloaded records that the table's rows come from. When there are any, the
    // file also holds the table "<TableName>Source": each row's list and the record's id as it
    // was sent, under a uniqueness rule, so one record can never become two rows.
    QList<TtbSourceListDef> SourceLists;

    // The field of that name, letter case ignored; nullptr when there is none.
    const TtbFieldDef* FindField(const QString& name) const;
    // The fields stored in the file, in order.
    QList<TtbFieldDef> DataFields() const;
    // The index that IndexName selects: an index name (letter case ignored) or a key number
    // such as "0"; empty when there is none.
    QString ResolveIndex(const QString& indexName) const;
};

// The definition of a table (name compared without regard to letter case); nullptr when the
// dictionary does not hold it.
const TtbTableDef* FindTableDef(const QString& tableName);
const QList<TtbTableDef>& TableDefs();

// The file of a table: the dictionary's name, or "<table name>.dat" for any other table.
QString TableFileName(const QString& tableName);

// The key number of an index name (" 7 - A+B" gives 7); -1 when the name has no number.
int IndexKeyNumber(const QString& indexName);
// The fields of an index name, in order (" 7 - A+B" gives A, B).
QStringList IndexSegments(const QString& indexName);

// The SQL that creates the table and its indexes in an empty file (with its source table).
QStringList CreateTableStatements(const TtbTableDef& def);

// The table of the rows' sources; empty when the table keeps none.
QString SourceTableName(const TtbTableDef& def);
// The SQL that adds the source table to a file made before it existed, filling it from the
// ids that the rows hold; "FromOldRow" marks those identities, since their ids may be cut.
QStringList AddSourceTableStatements(const TtbTableDef& def);
