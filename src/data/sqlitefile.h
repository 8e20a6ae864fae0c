// The SQLite engine under the table layer: one connection per table file.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// The SQLite engine under the table layer: one connection per table file. Every failure
// raises EDatabaseError with the engine's text and the file. Only the table layer and the
// table tool use this.
namespace tbsql {

enum class OpenMode { ReadOnly, ReadWrite, Create };

class Connection {
public:
    // Opens the file; ReadOnly and ReadWrite never create it. A writing connection keeps the
    // file in write-ahead-log mode with synchronous commits: a committed row is on disk when
    // the commit returns, and a writer killed at any moment leaves a file that every reader
    // can open (a reader never has to undo a half-written transaction). A read-only open of a
    // file that a killed writer left with a rollback journal recovers it first.
    Connection(const QString& path, OpenMode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const QString& sql);
    qint64 LastInsertRowId() const;
    const QString& Path() const { return FPath; }
    sqlite3* Handle() const { return FDb; }

    // Raises EDatabaseError: what failed, the engine's last message and the file.
    [[noreturn]] void Fail(const QString& what) const;

private:
    friend class Statement;
    static constexpr qsizetype MaxKeptStatements = 64;
    struct KeptStatement {
        sqlite3_stmt* Stmt = nullptr;
        bool Busy = false;
    };
    sqlite3_stmt* Acquire(const QString& sql);
    void Release(sqlite3_stmt* stmt) noexcept;
    void Open(OpenMode mode);
    void CloseHandle() noexcept;
    void Prepare(OpenMode mode);
    void UseWriteAheadLog();

    QString FPath;
    sqlite3* FDb = nullptr;
    QHash<QString, KeptStatement> FStatements;
};

// One prepared statement. Values travel as QVariant: null, qint64, double or QString.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds parameter index (counted from 1).
    void Bind(int index, const QVariant& value);
    // True when a row is ready, false when the statement has finished.
    bool Step();
    int ColumnCount() const;
    QVariant Column(int index) const;

private:
    Connection& FConnection;
    sqlite3_stmt* FStmt = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Connection& FConnection;
    bool FDone = false;
};

// The name as a quoted SQL identifier ("a""b").
QString QuoteIdent(const QString& name);

} // namespace tbsql
