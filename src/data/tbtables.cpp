// The table session, databases and tables over SQLite files.
#include "tbtables.h"

#include "sqlitefile.h"

#include "platform/files.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using tbsql::QuoteIdent;

// A folder that holds table files: it must exist, be a folder and be readable.
void CheckFolder(const QString& folder, const QString& whose) {
    if (folder.trimmed().isEmpty())
        throw EDatabaseError(whose + QStringLiteral(": no folder is set"));
    const QFileInfo info(folder);
    QString problem;
    if (!info.exists())
        problem = QStringLiteral("the folder \"%1\" does not exist");
    else if (!info.isDir())
        problem = QStringLiteral("\"%1\" is not a folder");
    else if (!info.isReadable() || !info.isExecutable())
        problem = QStringLiteral("the folder \"%1\" cannot be read");
    if (!problem.isEmpty())
        throw EDatabaseError(whose + QStringLiteral(": ") + problem.arg(folder));
}

} // namespace

// ---- Session --------------------------------------------------------------------------------

TtbSession::TtbSession(QString sessionName) : FSessionName(std::move(sessionName)) {}

void TtbSession::Open() {
    FActive = true;
}

void TtbSession::Close() {
    // The loop runs over a copy of the list, so it does not depend on the list staying the same
    // while tables close. Tables close before databases are disconnected.
    const QList<TtbTable*> tables = FTables;
    for (TtbTable* table : tables)
        table->CloseQuietly();
    const QList<TtbDatabase*> databases = FDatabases;
    // A database whose last open table just closed, and that lacks KeepConnection, is already
    // disconnected by TableClosed, so this call returns at once. Databases with KeepConnection, or
    // with no tables open, are disconnected here.
    for (TtbDatabase* database : databases)
        database->SetConnected(false);
    FActive = false;
}

// A name match with a different owner is kept only as a fallback: the first one in registration
// order. Example: two "Main" databases, owned by forms A and B. A table owned by B gets B's
// database; a table owned by C gets whichever "Main" was constructed first.
TtbDatabase* TtbSession::FindDatabase(const QString& databaseName, const QObject* owner) const {
    TtbDatabase* found = nullptr;
    for (TtbDatabase* database : FDatabases) {
        if (database->DatabaseName().compare(databaseName, Qt::CaseInsensitive) != 0)
            continue;
        if (database->parent() == owner)
            return database;
        if (!found)
            found = database;
    }
    return found;
}

// The session is a function-local static. It is built on the first call and shared by every
// database and table, whose constructors register with it.
TtbSession& Session() {
    static TtbSession session(QStringLiteral("Btrieve"));
    return session;
}

// ---- Database -------------------------------------------------------------------------------

TtbDatabase::TtbDatabase(QObject* owner, const QString& databaseName)
    : QObject(owner), FDatabaseName(databaseName) {
    // Registering in the constructor lets Session().Close() and FindDatabase reach every live
    // database. The destructor takes it out again.
    Session().FDatabases.append(this);
}

TtbDatabase::~TtbDatabase() {
    // Disconnecting first closes the tables still open through this database, so no open table is
    // left pointing at it.
    SetConnected(false);
    Session().FDatabases.removeAll(this);
}

void TtbDatabase::CheckDisconnected(const char* what) const {
    // The what text is worded to fit the message. For example, "its folder" gives "Database
    // \"Main\": cannot change its folder while connected".
    if (FConnected)
        throw EDatabaseError(QStringLiteral("Database \"%1\": cannot change %2 while connected")
                                 .arg(FDatabaseName, QLatin1String(what)));
}

void TtbDatabase::SetDatabaseName(const QString& name) {
    CheckDisconnected("its name");
    FDatabaseName = name;
}

void TtbDatabase::SetAliasName(const QString& folder) {
    CheckDisconnected("its folder");
    FAliasName = folder;
}

void TtbDatabase::SetConnected(bool connected) {
    // A call with the current state does nothing. Connecting an already connected database
    // therefore does not check the folder again.
    if (connected == FConnected)
        return;
    if (connected) {
        // The session is opened before the folder check, so a failed connect still leaves the
        // session active. FConnected becomes true only once the check has passed.
        Session().Open();
        CheckFolder(FAliasName, QStringLiteral("Database \"%1\"").arg(FDatabaseName));
        FConnected = true;
        return;
    }
    // The list is copied because each CloseQuietly ends in TableClosed, which removes that table
    // from FOpenTables during the loop.
    const QList<TtbTable*> tables = FOpenTables;
    for (TtbTable* table : tables)
        table->CloseQuietly();
    // The list is cleared as well, because a table whose Close threw is reset by CloseQuietly
    // without calling TableClosed and would otherwise stay listed.
    FOpenTables.clear();
    FConnected = false;
}

void TtbDatabase::TableClosed(TtbTable* table) {
    FOpenTables.removeAll(table);
    // The last open table closing disconnects the database directly, without SetConnected, since
    // there is nothing left to close.
    if (FOpenTables.isEmpty() && !FKeepConnection)
        FConnected = false;
}

// ---- Table: settings ------------------------------------------------------------------------

TtbTable::TtbTable(QObject* owner) : QObject(owner) {
    Session().FTables.append(this);
}

TtbTable::~TtbTable() {
    // A table destroyed while still open is closed through the noexcept CloseQuietly, so no
    // exception leaves the destructor.
    CloseQuietly();
    Session().FTables.removeAll(this);
}

void TtbTable::Fail(const QString& what) const {
    // Every table error carries the table's name. For example, Fail("no field \"X\"") on table Emp
    // raises "Table \"Emp\": no field \"X\"".
    throw EDatabaseError(QStringLiteral("Table \"%1\": %2").arg(FTableName, what));
}

void TtbTable::CheckInactive(const char* what) const {
    // Active means a connection exists, so these settings can be changed only while no file is
    // open.
    if (Active())
        Fail(QStringLiteral("cannot change %1 while open").arg(QLatin1String(what)));
}

void TtbTable::CheckActive(const char* what) const {
    if (!Active())
        Fail(QStringLiteral("%1 needs an open table").arg(QLatin1String(what)));
}

void TtbTable::SetDatabaseName(const QString& name) {
    CheckInactive("the database");
    FDatabaseName = name;
}

void TtbTable::SetTableName(const QString& name) {
    CheckInactive("the table name");
    FTableName = name;
    // The fields and every cached statement depend only on the table name, so they are rebuilt at
    // once. An unknown name leaves no fields and a null FDef, which Open then reports.
    BuildFields();
}

void TtbTable::SetIndexName(const QString& name) {
    // While open, the new name is resolved at once. A name that resolves to nothing fails unless
    // it is blank, and a failure leaves FIndex and FIndexName unchanged. While closed, only the
    // name is stored, and Open resolves it.
    if (Active()) {
        const QString index = FDef->ResolveIndex(name);
        if (index.isEmpty() && !name.trimmed().isEmpty())
            Fail(QStringLiteral("no index \"%1\"").arg(name));
        FIndex = index;
    }
    FIndexName = name;
}

void TtbTable::SetReadOnly(bool readOnly) {
    CheckInactive("read-only");
    FReadOnly = readOnly;
}

// Every cache is reset before the definition is looked up again, so nothing built for a previous
// table survives. Without a definition they all stay empty.
void TtbTable::BuildFields() {
    FFields.clear();
    FFieldsByName.clear();
    FFieldsByLiteral.clear();
    FDef = FindTableDef(FTableName);
    FSelectFrom.clear();
    FDataNames.clear();
    FOrderBy.clear();
    FSourceSelect.clear();
    FSourceInsert.clear();
    FInsertFields.clear();
    FInsertSql.clear();
    FKeyIndex.clear();
    FKeyDef = nullptr;
    FKeySql.clear();
    if (!FDef)
        return;
    // Built once: every row read and write of a drain would otherwise quote them again.
    QStringList columns{QStringLiteral("rowid")};
    for (const TtbFieldDef& def : FDef->Fields) {
        FFields.push_back(std::make_unique<TtbField>(*this, def));
        // When two fields share a spelling, the first one is kept for exact lookups.
        if (!FFieldsByName.contains(def.Name))
            FFieldsByName.insert(def.Name, FFields.back().get());
        // FDataNames has one entry per field, in the same order as FFields, so WriteRow can index
        // it by field position. Fields that are not stored get an empty entry.
        FDataNames.append(def.Kind == TtbFieldKind::Data ? QuoteIdent(def.Name) : QString());
        if (def.Kind == TtbFieldKind::Data)
            columns.append(FDataNames.last());
    }
    // rowid comes first, so LoadFirstRow reads it as column 0 and the data fields from column 1
    // on. Example: fields A (data), B (calculated) and C (data) give "SELECT rowid, \"A\", \"C\"
    // FROM \"T\"".
    FSelectFrom =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u", "), QuoteIdent(FDef->TableName));
    // Only tables with a source table get these statements. PostRow and FindRowSources test
    // whether they are empty.
    if (const QString sources = SourceTableName(*FDef); !sources.isEmpty()) {
        FSourceSelect = QStringLiteral("SELECT \"JexId\", \"SourceId\", \"FromOldRow\" FROM %1 "
                                       "WHERE \"SourceList\" = ? AND \"SourceId\" = ?")
                            .arg(QuoteIdent(sources));
        FSourceInsert = QStringLiteral("INSERT INTO %1 (\"JexId\", \"SourceList\", \"SourceId\") "
                                       "VALUES (?, ?, ?)")
                            .arg(QuoteIdent(sources));
    }
}

TtbField* TtbTable::FindField(const QString& name) {
    // Callers nearly always spell the name as the dictionary does: found without a scan.
    if (const auto exact = FFieldsByName.constFind(name); exact != FFieldsByName.constEnd())
        return *exact;
    // The fallback scan ignores letter case and returns the first match in field order.
    for (const auto& field : FFields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TtbField& TtbTable::FieldByName(const QString& name) {
    TtbField* field = FindField(name);
    if (!field) {
        // An unknown name also ends a pending insert, so a misspelt field never leaves a
        // half-filled row waiting.
        DropPendingRow();
        Fail(QStringLiteral("no field \"%1\"").arg(name));
    }
    return *field;
}

TtbField& TtbTable::FieldByName(const char* name) {
    // The text is compared as well: the address alone could be a buffer used again.
    const auto known = FFieldsByLiteral.constFind(name);
    if (known != FFieldsByLiteral.constEnd() && std::strcmp(known->Name.constData(), name) == 0)
        return *known->Field;
    // An unknown name throws here, before anything is cached, so failed lookups are never
    // remembered.
    TtbField& field = FieldByName(QString::fromLatin1(name));
    // A program has far fewer literals; a caller's changing buffers do not pile up.
    constexpr qsizetype MaxLiterals = 256;
    // Clearing the whole cache once it reaches 256 entries keeps it bounded. Later lookups of each
    // literal simply fill it again.
    if (FFieldsByLiteral.size() >= MaxLiterals)
        FFieldsByLiteral.clear();
    // The text is copied so that the strcmp check compares against the literal as it was first
    // seen, not against whatever the buffer holds now.
    FFieldsByLiteral.insert(name, {QByteArray(name), &field});
    return field;
}

QString TtbTable::FileName() const {
    // The file name is empty while the table is closed.
    return FConnection ? FConnection->Path() : QString();
}

// ---- Table: opening and closing -------------------------------------------------------------

void TtbTable::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

void TtbTable::Open() {
    // Opening a table that is already open does nothing.
    if (Active())
        return;
    if (!FDef)
        Fail(QStringLiteral("not a table of the data dictionary"));
    // The index is resolved before anything is opened, so a bad index name fails without touching
    // any file or database.
    const QString index = FDef->ResolveIndex(FIndexName);
    if (index.isEmpty() && !FIndexName.trimmed().isEmpty())
        Fail(QStringLiteral("no index \"%1\"").arg(FIndexName));
    // Any failure from here on, including the first row read, closes the table again through
    // CloseQuietly before the error is raised again. The table is therefore not left half open.
    try {
        OpenFile(ResolveFolder());
        // FIndex must be set before LoadRow, because IndexOrderBy builds the row order from it.
        FIndex = index;
        FState = TtbDataSetState::dsBrowse;
        if (FDatabase)
            FDatabase->FOpenTables.append(this);
        // An empty table leaves every field empty and FRowId at 0.
        if (!LoadRow(QString(), {}))
            ClearValues();
    } catch (...) {
        CloseQuietly();
        throw;
    }
}

// A database component with this name supplies the folder and is connected; one owned by the
// table's own owner is preferred. Otherwise DatabaseName itself is the folder and is checked the
// same way. Example: "/data/pay" with no database of that name opens files in "/data/pay".
QString TtbTable::ResolveFolder() {
    Session().Open();
    if (TtbDatabase* database = Session().FindDatabase(FDatabaseName, parent())) {
        database->SetConnected(true);
        FDatabase = database;
        return database->AliasName();
    }
    CheckFolder(FDatabaseName, QStringLiteral("Table \"%1\"").arg(FTableName));
    return FDatabaseName;
}

void TtbTable::OpenFile(const QString& folder) {
    const QString path = platform::ResolveFamilyFile(folder, FDef->FileName);
    // A missing file fails before any connection is made.
    if (!QFileInfo(path).isFile())
        Fail(QStringLiteral("the file \"%1\" does not exist").arg(path));
    // Once FConnection is set, Active() is true. Failures in CheckColumns or
    // AddSourceTableWhenMissing therefore happen on an active table, and Open's catch closes it.
    FConnection = std::make_unique<tbsql::Connection>(path, FReadOnly ? tbsql::OpenMode::ReadOnly
                                                                      : tbsql::OpenMode::ReadWrite);
    CheckColumns();
    // Only writable opens add the source table; a read-only open leaves the file as it is.
    if (!FReadOnly)
        AddSourceTableWhenMissing();
}

// A file of an earlier release gets the source table, filled from the ids its rows hold.
void TtbTable::AddSourceTableWhenMissing() {
    const QString sourceTable = SourceTableName(*FDef);
    if (sourceTable.isEmpty())
        return;
    tbsql::Statement exists(*FConnection, QStringLiteral("SELECT 1 FROM sqlite_master WHERE "
                                                         "type = 'table' AND name = ?"));
    exists.Bind(1, sourceTable);
    if (exists.Step())
        return;
    // The source table is created and filled inside one transaction, which is committed only after
    // every statement has run.
    tbsql::Transaction transaction(*FConnection);
    for (const QString& statement : AddSourceTableStatements(*FDef))
        FConnection->Exec(statement);
    transaction.Commit();
}

// The file must hold the table with every data field as a column.
void TtbTable::CheckColumns() {
    // SQLite's table_info gives one row per column, with the name in column 1. A table that does
    // not exist gives no rows, which is what the empty check below relies on.
    tbsql::Statement info(*FConnection,
                          QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(FDef->TableName)));
    QStringList columns;
    while (info.Step())
        columns.append(info.Column(1).toString());
    if (columns.isEmpty())
        Fail(QStringLiteral("the file \"%1\" holds no such table").arg(FConnection->Path()));
    QStringList missing;
    // Only data fields need columns, and names are compared ignoring case. Extra columns in the
    // file are allowed.
    for (const TtbFieldDef& field : FDef->DataFields()) {
        if (!columns.contains(field.Name, Qt::CaseInsensitive))
            missing.append(field.Name);
    }
    if (!missing.isEmpty())
        Fail(QStringLiteral("the file \"%1\" lacks the columns %2")
                 .arg(FConnection->Path(), missing.join(u", ")));
}

void TtbTable::Close() {
    if (!Active())
        return;
    // A pending insert is dropped before the file is released.
    DropPendingRow();
    FConnection.reset();
    FState = TtbDataSetState::dsInactive;
    FIndex.clear();
    ClearValues();
    // FDatabase is cleared before TableClosed runs, so the table no longer refers to a database
    // that may now disconnect.
    if (TtbDatabase* database = std::exchange(FDatabase, nullptr))
        database->TableClosed(this);
}

void TtbTable::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
        // Closing goes on for the other tables.
    }
    // Even when Close threw, the connection and the database link are cleared, so the table counts
    // as closed.
    FConnection.reset();
    FDatabase = nullptr;
}

// ---- Table: reading -------------------------------------------------------------------------

QString TtbTable::IndexOrderBy() const {
    // The cached clause is reused while the index is unchanged. It is mutable so that the const
    // row queries can rebuild it.
    if (!FOrderBy.isEmpty() && FOrderByIndex == FIndex)
        return FOrderBy;
    QStringList order;
    for (const QString& segment : IndexSegments(FIndex))
        order.append(QuoteIdent(segment));
    // rowid as the last key makes the order total, so LIMIT 1 always picks the same row among
    // equal index values. Example: segments Name and Dept give " ORDER BY \"Name\", \"Dept\",
    // rowid".
    order.append(QStringLiteral("rowid"));
    FOrderByIndex = FIndex;
    FOrderBy = QStringLiteral(" ORDER BY ") + order.join(u", ");
    return FOrderBy;
}

// Makes the first row (in index order) that matches the condition the current row; false,
// leaving the current row, when none does.
bool TtbTable::LoadRow(const QString& where, const QList<QVariant>& keys) {
    return LoadFirstRow(FirstRowQuery(where), keys);
}

QString TtbTable::FirstRowQuery(const QString& where) const {
    // where must start with a space because it is joined directly. Example: " WHERE rowid = ?"
    // gives "SELECT rowid, ... FROM \"T\" WHERE rowid = ? ORDER BY ... LIMIT 1".
    return FSelectFrom + where + IndexOrderBy() + QStringLiteral(" LIMIT 1");
}

bool TtbTable::LoadFirstRow(const QString& query, const QList<QVariant>& keys) {
    tbsql::Statement select(*FConnection, query);
    // The keys are bound in order to the 1-based parameters, matching the "?" marks in the query
    // from left to right.
    for (int i = 0; i < keys.size(); ++i)
        select.Bind(i + 1, keys.at(i));
    // With no row found, FRowId and the field values are left untouched. The documented "position
    // stays" rests on this.
    if (!select.Step())
        return false;
    // A fresh read settles any pending refresh.
    FRefreshPending = false;
    FRowId = select.Column(0).toLongLong();
    int column = 1;
    // The column counter advances only for data fields, which matches the column list of
    // FSelectFrom. Other fields get an invalid QVariant.
    for (const auto& field : FFields)
        field->FValue =
            field->FieldKind() == TtbFieldKind::Data ? select.Column(column++) : QVariant();
    return true;
}

void TtbTable::ClearValues() {
    FRefreshPending = false;
    FRowId = 0;
    for (const auto& field : FFields)
        field->FValue = QVariant();
}

// The employee look-up refreshes before every search, which makes another row current at
// once: the row is read again only where it is still used.
void TtbTable::Refresh() {
    CheckActive("Refresh");
    DropPendingRow();
    // Only a flag is set here; LoadPendingRefresh does the actual read later.
    FRefreshPending = true;
}

void TtbTable::LoadPendingRefresh() {
    if (!FRefreshPending || !Active())
        return;
    FRefreshPending = false;
    // The same rowid is read again. If there was no current row, or the row is gone, the first row
    // in index order is used instead. An empty table clears the fields.
    if (FRowId != 0 && LoadRow(QStringLiteral(" WHERE rowid = ?"), {FRowId}))
        return;
    if (!LoadRow(QString(), {}))
        ClearValues();
}

bool TtbTable::FindKey(const QVariant& value) {
    CheckActive("FindKey");
    DropPendingRow();
    // The statement is rebuilt only when the index has changed since it was made.
    if (FKeySql.isEmpty() || FKeyIndex != FIndex) {
        const QStringList segments = IndexSegments(FIndex);
        if (segments.isEmpty())
            Fail(QStringLiteral("FindKey needs an index"));
        const TtbFieldDef* def = FDef->FindField(segments.first());
        if (!def)
            Fail(QStringLiteral("no field \"%1\"").arg(segments.first()));
        FKeyDef = def;
        // IS rather than = lets a null value match fields stored as null.
        FKeySql = FirstRowQuery(QStringLiteral(" WHERE %1 IS ?").arg(QuoteIdent(def->Name)));
        FKeyIndex = FIndex;
    }
    // The value is converted to its stored form by the key field's definition before it is bound.
    return LoadFirstRow(FKeySql, {tbstore::FromVariant(*FKeyDef, value)});
}

bool TtbTable::Locate(const QString& KeyFields, const QList<QVariant>& KeyValues) {
    CheckActive("Locate");
    DropPendingRow();
    // Empty parts are skipped, so "Name;;Dept;" names two fields. The number of values must match
    // that count exactly.
    const QStringList names = KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != KeyValues.size())
        Fail(QStringLiteral("Locate needs one value for each of the fields \"%1\"").arg(KeyFields));
    QStringList conditions;
    QList<QVariant> keys;
    for (int i = 0; i < names.size(); ++i) {
        const TtbFieldDef* def = FDef->FindField(names.at(i).trimmed());
        if (!def || def->Kind != TtbFieldKind::Data)
            Fail(QStringLiteral("no stored field \"%1\"").arg(names.at(i).trimmed()));
        conditions.append(QuoteIdent(def->Name) + QStringLiteral(" IS ?"));
        const QVariant& value = KeyValues.at(i);
        // An invalid QVariant binds as null, which with IS matches fields stored as null.
        keys.append(value.isValid() ? tbstore::FromVariant(*def, value) : QVariant());
    }
    return LoadRow(QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")), keys);
}

// ---- Table: new rows ------------------------------------------------------------------------

void TtbTable::Insert() {
    CheckActive("Insert");
    if (FReadOnly)
        Fail(QStringLiteral("read-only: rows cannot be added"));
    // The pending row is dropped first. A second Insert therefore restores the saved row before
    // saving again, and Cancel still returns to the row current before the first Insert.
    DropPendingRow();
    LoadPendingRefresh(); // the row that Cancel returns to
    // The current row is saved by field position, and DropPendingRow restores it in that same
    // order.
    FSavedRowId = FRowId;
    FSavedValues.clear();
    for (const auto& field : FFields)
        FSavedValues.append(field->FValue);
    ClearValues();
    FState = TtbDataSetState::dsInsert;
}

void TtbTable::BeginFieldWrite(const TtbField& field) {
    if (FState != TtbDataSetState::dsInsert)
        Fail(QStringLiteral("field \"%1\" can be set only while a row is inserted")
                 .arg(field.FieldName()));
    if (field.FieldKind() != TtbFieldKind::Data) {
        // Setting a field of the wrong kind also ends the insert. The first check has no pending
        // row to drop.
        DropPendingRow();
        Fail(QStringLiteral("field \"%1\" is %2 and cannot be set")
                 .arg(field.FieldName(), field.FieldKind() == TtbFieldKind::Lookup
                                             ? QStringLiteral("a lookup field")
                                             : QStringLiteral("calculated")));
    }
}

void TtbTable::DropPendingRow() {
    if (FState != TtbDataSetState::dsInsert)
        return;
    for (size_t i = 0; i < FFields.size(); ++i)
        FFields[i]->FValue = FSavedValues.value(qsizetype(i));
    FRowId = FSavedRowId;
    FSavedValues.clear();
    FState = TtbDataSetState::dsBrowse;
}

void TtbTable::Cancel() {
    DropPendingRow();
}

void TtbTable::Post() {
    PostRow(nullptr);
}

void TtbTable::PostFromSource(const TtbRowSource& source) {
    PostRow(&source);
}

void TtbTable::PostRow(const TtbRowSource* source) {
    // Without a pending row, Post does nothing.
    if (FState != TtbDataSetState::dsInsert)
        return;
    try {
        // This check sits inside the try, so asking for a source on a table without source lists
        // also drops the pending row.
        if (source && FSourceInsert.isEmpty())
            Fail(QStringLiteral("the table keeps no sources of its rows"));
        // BeforePost runs while the state is still dsInsert, which is why it can still set fields.
        if (BeforePost)
            BeforePost(*this);
        WriteRow(source);
    } catch (...) {
        DropPendingRow();
        throw;
    }
}

QList<TtbStoredSource> TtbTable::FindRowSources(const QString& list, const QStringList& ids) {
    CheckActive("FindRowSources");
    QList<TtbStoredSource> found;
    // Without a source table, or with no ids, the result is empty and no query is run.
    if (FSourceSelect.isEmpty() || ids.isEmpty())
        return found;
    QStringList searched;
    for (const QString& id : ids) {
        // A repeated id is searched only once.
        if (searched.contains(id))
            continue;
        searched.append(id);
        // One exact search of the covering index per id: an IN list would make the engine
        // build a temporary table for every record.
        tbsql::Statement select(*FConnection, FSourceSelect);
        select.Bind(1, list);
        select.Bind(2, id);
        while (select.Step())
            found.append({select.Column(0).toLongLong(), select.Column(1).toString(),
                          select.Column(2).toLongLong() != 0});
    }
    // Matches from all the ids are put in row id order.
    std::sort(found.begin(), found.end(),
              [](const TtbStoredSource& a, const TtbStoredSource& b) { return a.RowId < b.RowId; });
    return found;
}

void TtbTable::WriteSource(qint64 rowId, const TtbRowSource& source) {
    // The values are bound in the column order of FSourceInsert: the new row's id, then the list,
    // then the id.
    tbsql::Statement insert(*FConnection, FSourceInsert);
    insert.Bind(1, rowId);
    insert.Bind(2, source.List);
    insert.Bind(3, source.Id);
    insert.Step();
}

// One INSERT (with its source, in one transaction): with synchronous commits the row is on
// disk once it returns.
void TtbTable::WriteRow(const TtbRowSource* source) {
    QList<qsizetype> stored;
    QList<QVariant> values;
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TtbField& field = *FFields[i];
        // Only data fields that are not null are inserted; the others are left to the column
        // defaults.
        if (field.FieldKind() == TtbFieldKind::Data && !field.IsNull()) {
            stored.append(qsizetype(i));
            values.append(field.FValue);
        }
    }
    // The rows of a drain fill the same fields: their INSERT is made once.
    if (FInsertSql.isEmpty() || stored != FInsertFields) {
        QStringList names;
        for (const qsizetype i : stored)
            names.append(FDataNames.at(i));
        const QString table = QuoteIdent(FDef->TableName);
        // With no fields set, DEFAULT VALUES is used, since an empty column list is not valid SQL.
        // Example: fields 0 and 2 set gives "INSERT INTO \"T\" (\"A\", \"C\") VALUES (?, ?)".
        FInsertSql = names.isEmpty()
                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, names.join(u", "),
                                    QStringList(names.size(), QStringLiteral("?")).join(u", "));
        FInsertFields = stored;
    }
    std::optional<tbsql::Transaction> transaction;
    // A transaction is opened only when a source is written too; a plain Post is a single
    // statement.
    if (source)
        transaction.emplace(*FConnection);
    {
        tbsql::Statement insert(*FConnection, FInsertSql);
        for (int i = 0; i < values.size(); ++i)
            insert.Bind(i + 1, values.at(i));
        insert.Step();
    }
    // The row id is read right after the row insert, before WriteSource's insert changes the
    // connection's last insert row id.
    const qint64 rowId = FConnection->LastInsertRowId();
    if (source) {
        WriteSource(rowId, *source);
        transaction->Commit();
    }
    FRowId = rowId;
    for (const auto& field : FFields) {
        // Auto-increment fields take the rowid as their number.
        if (field->DataType() == TtbFieldType::AutoInc)
            field->FValue = QVariant(FRowId);
    }
    // The saved row is discarded and the new row becomes current, so a Cancel after Post changes
    // nothing.
    FSavedValues.clear();
    FState = TtbDataSetState::dsBrowse;
}
