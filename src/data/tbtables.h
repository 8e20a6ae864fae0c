// The session of the table components: databases, tables, fields and indexes.
#pragma once

#include "tbdict.h"
#include "tberror.h"
#include "tbfields.h"

#include "util/othrtns.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tbsql {
class Connection;
}

class TtbDatabase;
class TtbTable;

// The session of the table components ("Btrieve"): it knows every database and table, and
// closing it closes all tables and disconnects all databases. Opening a table or connecting
// a database opens it again.
class TtbSession {
public:
    explicit TtbSession(QString sessionName);
    TtbSession(const TtbSession&) = delete;
    TtbSession& operator=(const TtbSession&) = delete;

    const QString& SessionName() const { return FSessionName; }
    bool Active() const { return FActive; }
    void Open();
    void Close();

    // The database component of that name (letter case ignored), preferring one with the given
    // owner; nullptr when there is none.
    TtbDatabase* FindDatabase(const QString& databaseName, const QObject* owner) const;

private:
    friend class TtbDatabase;
    friend class TtbTable;

    QString FSessionName;
    bool FActive = false;
    QList<TtbDatabase*> FDatabases;
    QList<TtbTable*> FTables;
};

// The one session of the program.
TtbSession& Session();

// A database component: a name that tables refer to and a folder (its alias) holding the
// table files. Connecting checks that the folder can be used.
class TtbDatabase : public QObject {
    Q_OBJECT
public:
    explicit TtbDatabase(QObject* owner, const QString& databaseName = QString());
    ~TtbDatabase() override;

    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& name);
    // The folder of the table files; it cannot change while connected.
    const QString& AliasName() const { return FAliasName; }
    void SetAliasName(const QString& folder);
    // Without it the database disconnects when its last open table closes.
    bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool keep) { FKeepConnection = keep; }

    bool Connected() const { return FConnected; }
    // Connecting raises EDatabaseError when the folder is missing or cannot be used;
    // disconnecting closes the tables opened through this database.
    void SetConnected(bool connected);

private:
    friend class TtbTable;
    void CheckDisconnected(const char* what) const;
    void TableClosed(TtbTable* table);

    QString FDatabaseName;
    QString FAliasName;
    bool FKeepConnection = false;
    bool FConnected = false;
    QList<TtbTable*> FOpenTables;
};

enum class TtbDataSetState { dsInactive, dsBrowse, dsInsert };

// The downloaded record a row is made from: its list and its id exactly as it was sent.
struct TtbRowSource {
    QString List;
    QString Id;
};

// A stored row's source. FromOldRow: taken from a row written before sources were kept, so
// the id is what the row holds (possibly cut to its field's width).
struct TtbStoredSource {
    qint64 RowId = 0;
    QString Id;
    bool FromOldRow = false;
};

// A table component over one table file. DatabaseName names a database component or is
// itself a folder; TableName is a table of the data dictionary; IndexName an index name of
// the table or a key number ("0"). The current row is read into the fields; a new row is
// written by Insert, setting fields, and Post, which is durable when it returns.
class TtbTable : public QObject, public IDataSet {
    Q_OBJECT
public:
    explicit TtbTable(QObject* owner);
    ~TtbTable() override;

    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& name);
    const QString& TableName() const { return FTableName; }
    void SetTableName(const QString& name);
    const QString& IndexName() const { return FIndexName; }
    // May change while open; an index the table does not have raises EDatabaseError (at
    // once when open, else when it opens).
    void SetIndexName(const QString& name);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    bool Active() const override { return FConnection != nullptr; }
    void SetActive(bool active);
    // Opens the table file and moves to the first row of the current index. Raises
    // EDatabaseError when the folder, the file or its table cannot be used.
    void Open() override;
    // Closes the file; a pending row is dropped.
    void Close() override;
    // Reads the current row again; a pending row is dropped. The row is read when a field is
    // next read or a row inserted, unless a search makes another row current first.
    void Refresh() override;

    TtbDataSetState State() const { return FState; }
    // The file of the open table.
    QString FileName() const;

    // Exact search on the first field of the current index; on success the current row is
    // the first match in index order, otherwise the position stays. A pending row is dropped.
    bool FindKey(const QVariant& value);

    // Search on several fields: KeyFields names them separated by ";" (letter case ignored),
    // KeyValues gives one value each (an invalid QVariant stands for an empty field). On
    // success the current row is the first match in index order, otherwise the position
    // stays. A pending row is dropped.
    bool Locate(const QString& KeyFields, const QList<QVariant>& KeyValues);

    // The field of that name, letter case ignored; raises EDatabaseError when the table has
    // no such field (dropping a pending row).
    TtbField& FieldByName(const QString& name);
    // The same for a name given as a string literal: the field is remembered under the
    // literal, so the fields of a row are filled without looking their names up each time.
    TtbField& FieldByName(const char* name);
    TtbField* FindField(const QString& name);
    int FieldCount() const { return int(FFields.size()); }
    TtbField& Fields(int index) { return *FFields.at(size_t(index)); }

    // Starts a new row with every field empty. A row already pending is dropped: rows are
    // written only by Post.
    void Insert();
    // Runs BeforePost, then writes the pending row; the row is on disk when Post returns and
    // becomes the current row, its auto-increment field numbered. Any error drops the row
    // and is raised again. Nothing happens without a pending row.
    void Post();
    // Post that also stores the row's source in the same transaction (tables with source
    // lists only): either both are on disk when it returns or neither is. A source already
    // stored raises EDatabaseError and writes nothing.
    void PostFromSource(const TtbRowSource& source);
    // Drops the pending row and returns to the row current before Insert.
    void Cancel();

    // The stored sources of the list whose id is one of the ids.
    QList<TtbStoredSource> FindRowSources(const QString& list, const QStringList& ids);

    // Runs before a pending row is written; it may still set fields.
    std::function<void(TtbTable&)> BeforePost;

private:
    friend class TtbField;
    friend class TtbSession;
    friend class TtbDatabase;

    void CheckInactive(const char* what) const;
    void CheckActive(const char* what) const;
    [[noreturn]] void Fail(const QString& what) const;
    void BuildFields();
    QString ResolveFolder();
    void OpenFile(const QString& folder);
    void CheckColumns();
    QString IndexOrderBy() const;
    bool LoadRow(const QString& where, const QList<QVariant>& keys);
    QString FirstRowQuery(const QString& where) const;
    bool LoadFirstRow(const QString& query, const QList<QVariant>& keys);
    void LoadPendingRefresh();
    void ClearValues();
    void BeginFieldWrite(const TtbField& field);
    void DropPendingRow();
    void AddSourceTableWhenMissing();
    void PostRow(const TtbRowSource* source);
    void WriteRow(const TtbRowSource* source);
    void WriteSource(qint64 rowId, const TtbRowSource& source);
    void CloseQuietly() noexcept;

    QString FDatabaseName;
    QString FTableName;
    QString FIndexName;
    bool FReadOnly = false;
    const TtbTableDef* FDef = nullptr;
    QString FIndex;                // the resolved index name while open
    QString FSelectFrom;           // "SELECT rowid, <data fields> FROM <table>", as row reads begin
    QStringList FDataNames;        // each field's quoted column name, empty for fields not stored
    mutable QString FOrderByIndex; // the index that FOrderBy was made for
    mutable QString FOrderBy;
    std::vector<std::unique_ptr<TtbField>> FFields;
    QHash<QString, TtbField*> FFieldsByName; // the fields under their dictionary spelling
    struct TLiteralField {
        QByteArray Name; // the literal's text when it was looked up
        TtbField* Field;
    };
    QHash<const char*, TLiteralField> FFieldsByLiteral;
    QString FSourceSelect; // the searches and inserts of the row sources; empty without them
    QString FSourceInsert;
    QList<qsizetype> FInsertFields; // the fields that FInsertSql stores
    QString FInsertSql;
    QString FKeyIndex; // the index that FKeySql and FKeyDef were made for
    const TtbFieldDef* FKeyDef = nullptr;
    QString FKeySql; // the first row whose key field is the value bound to it
    std::unique_ptr<tbsql::Connection> FConnection;
    TtbDatabase* FDatabase = nullptr; // the database the open table came through
    TtbDataSetState FState = TtbDataSetState::dsInactive;
    qint64 FRowId = 0;            // rowid of the current row, 0 for none
    bool FRefreshPending = false; // the current row is read again before its next use
    QList<QVariant> FSavedValues;
    qint64 FSavedRowId = 0;
};
