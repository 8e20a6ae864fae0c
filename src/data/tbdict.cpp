// The table definitions (fields, indexes, file names) and the duplicate look-ups.
#include "tbdict.h"

#include "sqlitefile.h"

namespace {

using T = TtbFieldType;

// Builds a field of the Data kind, so it gets a column in the file. Size stays 0 unless a width is
// given, which only the Text helper below does.
TtbFieldDef F(const char* name, TtbFieldType type, int size = 0) {
    return TtbFieldDef{QString::fromLatin1(name), type, size, TtbFieldKind::Data};
}

// A text field of the given width. FromText cuts values to this width before they are stored.
TtbFieldDef Text(const char* name, int size) {
    return F(name, T::String, size);
}

// Its two source lists tie the downloaded-record lists "LandLine" and "Mobile" to the fields that
// hold each record's id. Because SourceLists is not empty, the file also gets the
// "LocalJEXMasterSource" table. The id fields also lead indexes 8 and 9.
TtbTableDef LocalJexMasterDef() {
    return TtbTableDef{QStringLiteral("LocalJEXMaster"),
                       QStringLiteral("JexMstL.dat"),
                       {F("JexId", T::AutoInc),
                        Text("Status", 1),
                        Text("ProcessedType", 1),
                        Text("OriginalProcessType", 1),
                        F("AutoProcessResult", T::SmallInt),
                        Text("ActivityState", 1),
                        F("ActivityDate", T::Date),
                        F("ActivityTime", T::Time),
                        F("ClnId", T::Integer),
                        F("SitID", T::Integer),
                        Text("SiteCode", 10),
                        F("PstId", T::Integer),
                        F("PostNo", T::SmallInt),
                        F("EmpId", T::Integer),
                        Text("EmpFirstName", 50),
                        Text("EmpLastName", 50),
                        F("LocalCalledInDate", T::Date),
                        F("LocalCalledInTime", T::Time),
                        F("ActualCalledInDate", T::Date),
                        F("ActualCalledInTime", T::Time),
                        F("CallType", T::Integer),
                        Text("CallerID", 50),
                        Text("Comments", 50),
                        F("SchId", T::Integer),
                        F("SchDate", T::Date),
                        F("TznMatchLevel", T::SmallInt),
                        F("TznId", T::Integer),
                        F("BrnId", T::Integer),
                        F("CompanyId", T::SmallInt),
                        F("CallInCodeId", T::Integer),
                        Text("JEXActyHandlerID", 7),
                        Text("JEXCallHandlerID", 7),
                        Text("MessageAttached", 1),
                        Text("MessageRead", 1),
                        Text("MessageReadBy", 7),
                        F("MessageReadDt", T::Date),
                        F("MessageReadTime", T::Time),
                        Text("AttachedMessageId", 16),
                        Text("ChangedBy", 7),
                        F("ChangedDt", T::Date),
                        F("ChangedTime", T::Time),
                        Text("Latitude", 30),
                        Text("Longitude", 30),
                        Text("MirnGpsPatrolLogId", 10),
                        Text("MirnLandLineCallInId", 10)},
                       {QStringLiteral(" 5 - EmpId+ActualCalledInDate+ActualCalledInTime"),
                        QStringLiteral(" 7 - ActivityState+ActivityDate+ActivityTime"),
                        // The look-ups that keep a downloaded record from being stored twice.
                        QStringLiteral(" 8 - MirnLandLineCallInId+EmpId+ActualCalledInDate+"
                                       "ActualCalledInTime+CallType"),
                        QStringLiteral(" 9 - MirnGpsPatrolLogId+EmpId+ActualCalledInDate+"
                                       "ActualCalledInTime+CallType")},
                       {{QStringLiteral("LandLine"), QStringLiteral("MirnLandLineCallInId")},
                        {QStringLiteral("Mobile"), QStringLiteral("MirnGpsPatrolLogId")}}};
}

// A plain table: every field is a Data field, the only index is key 0 on EmpID, and there are no
// source lists.
TtbTableDef LocalEmployeeMasterDef() {
    return TtbTableDef{QStringLiteral("LocalEmployeeMaster"),
                       QStringLiteral("JexEmpL.dat"),
                       {F("EmpID", T::Integer), Text("FirstName", 50), Text("LastName", 50),
                        F("JexPassword", T::Integer), Text("ChangedBy", 7), F("ChangedDt", T::Date),
                        F("ChangedTime", T::Time)},
                       {QStringLiteral(" 0 - EmpID")},
                       {}};
}

// NeedUpdate and TznId are not Data fields. DataFields leaves them out, so CreateTableStatements
// gives them no column, yet FindField still finds them by name.
TtbTableDef EmployeeMasterDef() {
    TtbFieldDef needUpdate = F("NeedUpdate", T::Boolean);
    needUpdate.Kind = TtbFieldKind::Calculated;
    // Looked up in CityMaster by CtyId, a table this handler never opens.
    TtbFieldDef tznId = F("TznId", T::Integer);
    tznId.Kind = TtbFieldKind::Lookup;
    return TtbTableDef{QStringLiteral("EmployeeMaster"),
                       QStringLiteral("EmpMast.dat"),
                       {needUpdate, F("EmpID", T::Integer), Text("FirstName", 50),
                        Text("MiddleInitial", 1), Text("LastName", 50), Text("Address1", 50),
                        Text("Address2", 50), F("CtyId", T::Integer), Text("State", 50),
                        Text("Zip", 10), Text("PhoneNo", 13), F("JexPassword", T::Integer),
                        Text("Status", 1), Text("ChangedBy", 7), F("ChangedDt", T::Date),
                        F("ChangedTime", T::Time), tznId, Text("City", 50), F("BrnId", T::Integer)},
                       {QStringLiteral(" 0 - EmpID")},
                       {}};
}

// The zone's offset is split into a one-character sign field and a Time field holding its size.
TtbTableDef TimeZoneMasterDef() {
    // DayLightSaving holds the zone's daylight-saving region as written ("0"/"N", "1"/"Y" or
    // empty); the calculator trims and checks it itself, so the field keeps what it is given.
    return TtbTableDef{QStringLiteral("TimeZoneMaster"),
                       QStringLiteral("TznMast.dat"),
                       {F("TznID", T::AutoInc), Text("TznCode", 4), Text("Description", 50),
                        Text("GmtOffsetSign", 1), F("GmtOffset", T::Time),
                        Text("DayLightSaving", 50)},
                       {QStringLiteral(" 0 - TznID")},
                       {}};
}

// AutoInc becomes SQLite's "INTEGER PRIMARY KEY AUTOINCREMENT", so the engine numbers the column
// as the row's rowid. Integer, SmallInt and Boolean fall out of the switch to the shared INTEGER
// at the end, and so would any value not listed.
QString ColumnType(TtbFieldType type) {
    switch (type) {
    case T::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::String:
    case T::Date:
    case T::Time:
        return QStringLiteral("TEXT");
    case T::Integer:
    case T::SmallInt:
    case T::Boolean:
        break;
    }
    return QStringLiteral("INTEGER");
}

} // namespace

// Searches every field, calculated and lookup ones included, and returns the first match. The
// pointer points into Fields, so it stays valid only while this definition does.
const TtbFieldDef* TtbTableDef::FindField(const QString& name) const {
    for (const TtbFieldDef& field : Fields) {
        if (field.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

QList<TtbFieldDef> TtbTableDef::DataFields() const {
    QList<TtbFieldDef> result;
    for (const TtbFieldDef& field : Fields) {
        if (field.Kind == TtbFieldKind::Data)
            result.append(field);
    }
    return result;
}

// A selector that reads as a whole number once trimmed is matched by key number. For example, "0"
// matches " 0 - EmpID" through IndexKeyNumber. Any other selector is compared with each full name
// as given, leading space included. The first index in list order wins.
QString TtbTableDef::ResolveIndex(const QString& indexName) const {
    const QString trimmed = indexName.trimmed();
    bool isNumber = false;
    const int key = trimmed.toInt(&isNumber);
    for (const QString& name : IndexNames) {
        if (isNumber ? IndexKeyNumber(name) == key
                     : name.compare(indexName, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

// Built once, on the first call, as a function-local static. The pointers that FindTableDef and
// FindField hand out therefore stay valid for the rest of the program.
const QList<TtbTableDef>& TableDefs() {
    static const QList<TtbTableDef> defs{LocalJexMasterDef(), LocalEmployeeMasterDef(),
                                         EmployeeMasterDef(), TimeZoneMasterDef()};
    return defs;
}

const TtbTableDef* FindTableDef(const QString& tableName) {
    for (const TtbTableDef& def : TableDefs()) {
        if (def.TableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// A table missing from the dictionary still gets a file name, for example "Foo" gives "Foo.dat".
QString TableFileName(const QString& tableName) {
    const TtbTableDef* def = FindTableDef(tableName);
    return def ? def->FileName : tableName + QStringLiteral(".dat");
}

// Takes the text before the first " - ". A name without that separator is read whole, so "EmpID"
// gives -1, and so does a number too large for int.
int IndexKeyNumber(const QString& indexName) {
    bool ok = false;
    const int key = indexName.section(QStringLiteral(" - "), 0, 0).trimmed().toInt(&ok);
    return ok ? key : -1;
}

// The +3 skips the three characters of " - ". SkipEmptyParts drops the empty piece that "A++B"
// would give, so that name yields A, B.
QStringList IndexSegments(const QString& indexName) {
    const qsizetype dash = indexName.indexOf(QStringLiteral(" - "));
    if (dash < 0)
        return {};
    return indexName.mid(dash + 3).trimmed().split(QLatin1Char('+'), Qt::SkipEmptyParts);
}

namespace {

// The key column is always named "JexId", whatever the table's own key field is called. It is a
// plain INTEGER PRIMARY KEY, so a row id copied in keeps its value.
QString CreateSourceTableStatement(const TtbTableDef& def) {
    // A new row's identity is unique by list and id; identities taken from rows of an earlier
    // release are kept apart, since their ids may be cut and so may repeat.
    return QStringLiteral("CREATE TABLE %1 (\"JexId\" INTEGER PRIMARY KEY, \"SourceList\" TEXT "
                          "NOT NULL, \"SourceId\" TEXT NOT NULL, \"FromOldRow\" INTEGER NOT NULL "
                          "DEFAULT 0, UNIQUE (\"SourceList\", \"SourceId\", \"FromOldRow\"))")
        .arg(tbsql::QuoteIdent(SourceTableName(def)));
}

} // namespace

// Only a table with source lists has a source table. For LocalJEXMaster this gives
// "LocalJEXMasterSource"; for every other table it gives an empty name.
QString SourceTableName(const TtbTableDef& def) {
    return def.SourceLists.isEmpty() ? QString() : def.TableName + QStringLiteral("Source");
}

// The CREATE statement comes first, so that the INSERTs that follow have a table to fill.
QStringList AddSourceTableStatements(const TtbTableDef& def) {
    if (def.SourceLists.isEmpty())
        return {};
    QStringList statements{CreateSourceTableStatement(def)};
    // The loop does not stop at the first match, so the last AutoInc field is used. With none, the
    // rows are keyed by rowid.
    const TtbFieldDef* key = nullptr;
    for (const TtbFieldDef& field : def.Fields) {
        if (field.Type == TtbFieldType::AutoInc)
            key = &field;
    }
    // Each list copies every row whose id field is neither null nor "" into the source table,
    // tagged with the list's name and FromOldRow = 1. INSERT OR IGNORE skips a row that would
    // repeat a (list, id, 1) triple or a key already taken. For example, two rows holding LandLine
    // id "123" leave one source row, the one the scan reaches first.
    for (const TtbSourceListDef& list : def.SourceLists) {
        const QString id = tbsql::QuoteIdent(list.IdField);
        statements.append(
            QStringLiteral("INSERT OR IGNORE INTO %1 (\"JexId\", \"SourceList\", \"SourceId\", "
                           "\"FromOldRow\") SELECT %2, '%3', %4, 1 FROM %5 WHERE "
                           "coalesce(%4, '') <> ''")
                .arg(tbsql::QuoteIdent(SourceTableName(def)),
                     key ? tbsql::QuoteIdent(key->Name) : QStringLiteral("rowid"), list.List, id,
                     tbsql::QuoteIdent(def.TableName)));
    }
    return statements;
}

// Only Data fields become columns, in their defined order, each typed by ColumnType.
QStringList CreateTableStatements(const TtbTableDef& def) {
    QStringList columns;
    for (const TtbFieldDef& field : def.DataFields())
        columns.append(tbsql::QuoteIdent(field.Name) + QLatin1Char(' ') + ColumnType(field.Type));
    // The table is created before its indexes, because CREATE INDEX needs the table to exist.
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(tbsql::QuoteIdent(def.TableName), columns.join(u", "))};
    // Each index takes its full display name, such as " 7 -
    // ActivityState+ActivityDate+ActivityTime", quoted as its SQL name. Its columns are the fields
    // listed after the dash. A name without " - " gives an empty column list.
    for (const QString& index : def.IndexNames) {
        QStringList segments;
        for (const QString& segment : IndexSegments(index))
            segments.append(tbsql::QuoteIdent(segment));
        statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                              .arg(tbsql::QuoteIdent(index), tbsql::QuoteIdent(def.TableName),
                                   segments.join(u", ")));
    }
    if (!def.SourceLists.isEmpty())
        statements.append(CreateSourceTableStatement(def));
    return statements;
}
