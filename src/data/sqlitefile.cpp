// One SQLite connection per table file: opening, statements, transactions, busy waits.
#include "sqlitefile.h"

#include "tberror.h"

#include <sqlite3.h>

#include <utility>

namespace tbsql {

namespace {

// Another program of the family may hold the file for a moment.
constexpr int BusyTimeoutMs = 2000;

// At most 256 KiB of pages cached per connection.
constexpr const char* PageCachePragma = "PRAGMA cache_size=-256";

int OpenFlags(OpenMode mode) {
    switch (mode) {
    case OpenMode::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case OpenMode::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    case OpenMode::Create:
        break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

// A read-only connection cannot undo what a killed writer left half-done: the engine answers
// with one of these until a writing connection has recovered the file.
bool NeedsWriterRecovery(int rc) {
    return rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY ||
           rc == SQLITE_READONLY_CANTINIT || rc == SQLITE_READONLY_CANTLOCK ||
           rc == SQLITE_READONLY_DIRECTORY;
}

} // namespace

Connection::Connection(const QString& path, OpenMode mode) : FPath(path) {
    Open(mode);
    try {
        Prepare(mode);
    } catch (...) {
        CloseHandle(); // no destructor runs for this one
        throw;
    }
}

void Connection::Prepare(OpenMode mode) {
    if (mode != OpenMode::ReadOnly) {
        Exec(QStringLiteral("PRAGMA synchronous=FULL"));
        UseWriteAheadLog();
        return;
    }
    const int rc =
        sqlite3_exec(FDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return;
    if (!NeedsWriterRecovery(rc))
        Fail(QStringLiteral("Reading the table file"));
    // A writer was killed in the middle of a transaction: a short writing open undoes it
    // (leaving the file's journal mode as it is).
    CloseHandle();
    Open(OpenMode::ReadWrite);
    Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    CloseHandle();
    Open(mode);
}

void Connection::Open(OpenMode mode) {
    const int rc = sqlite3_open_v2(FPath.toUtf8().constData(), &FDb, OpenFlags(mode), nullptr);
    if (rc != SQLITE_OK) {
        const QString reason =
            FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EDatabaseError(
            QStringLiteral("Cannot open the table file \"%1\": %2").arg(FPath, reason));
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    // The engine's page cache would otherwise grow with the table up to 2 MB per connection
    // and stay: a handler that runs for months keeps a small, fixed one (the table is
    // appended to, and the look-ups go through indexes).
    sqlite3_exec(FDb, PageCachePragma, nullptr, nullptr, nullptr);
}

// The mode stays with the file, so files made by an earlier release change over at their
// first writing open.
void Connection::UseWriteAheadLog() {
    Statement mode(*this, QStringLiteral("PRAGMA journal_mode=WAL"));
    const QString answer = mode.Step() ? mode.Column(0).toString() : QString();
    if (answer.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("The table file \"%1\" cannot be switched to "
                                            "write-ahead logging (the engine answered \"%2\")")
                                 .arg(FPath, answer));
}

Connection::~Connection() {
    CloseHandle();
}

void Connection::CloseHandle() noexcept {
    for (const KeptStatement& kept : FStatements)
        sqlite3_finalize(kept.Stmt);
    FStatements.clear();
    sqlite3_close_v2(std::exchange(FDb, nullptr));
}

void Connection::Exec(const QString& sql) {
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(QStringLiteral("Running \"%1\"").arg(sql));
}

qint64 Connection::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(FDb);
}

void Connection::Fail(const QString& what) const {
    throw EDatabaseError(QStringLiteral("%1: %2 (file \"%3\")")
                             .arg(what, QString::fromUtf8(sqlite3_errmsg(FDb)), FPath));
}

// Statements are kept prepared for the life of the connection: a record's look-ups and
// inserts repeat the same few texts, and parsing them again each time costs more than running
// them. One in use is not shared; a second one of the same text is prepared on its own.
sqlite3_stmt* Connection::Acquire(const QString& sql) {
    auto cached = FStatements.find(sql);
    if (cached != FStatements.end() && !cached->Busy) {
        cached->Busy = true;
        return cached->Stmt;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(FDb, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK)
        Fail(QStringLiteral("Preparing \"%1\"").arg(sql));
    if (cached == FStatements.end() && FStatements.size() < MaxKeptStatements)
        FStatements.insert(sql, {stmt, true});
    return stmt;
}

void Connection::Release(sqlite3_stmt* stmt) noexcept {
    for (auto& cached : FStatements) {
        if (cached.Stmt == stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            cached.Busy = false;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

Statement::Statement(Connection& connection, const QString& sql)
    : FConnection(connection), FStmt(connection.Acquire(sql)) {}

Statement::~Statement() {
    FConnection.Release(FStmt);
}

void Statement::Bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(FStmt, index);
    } else if (value.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(FStmt, index, value.toDouble());
    } else if (value.typeId() == QMetaType::QString) {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text(FStmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_int64(FStmt, index, value.toLongLong());
    }
    if (rc != SQLITE_OK)
        FConnection.Fail(QStringLiteral("Binding a value"));
}

bool Statement::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    FConnection.Fail(QStringLiteral("Reading or writing the table file"));
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(FStmt);
}

QVariant Statement::Column(int index) const {
    switch (sqlite3_column_type(FStmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(FStmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(FStmt, index));
    case SQLITE_NULL:
        return QVariant();
    default:
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, index));
    return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(FStmt, index)));
}

Transaction::Transaction(Connection& connection) : FConnection(connection) {
    Statement begin(FConnection, QStringLiteral("BEGIN IMMEDIATE"));
    begin.Step();
}

Transaction::~Transaction() {
    if (!FDone)
        sqlite3_exec(FConnection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    Statement commit(FConnection, QStringLiteral("COMMIT"));
    commit.Step();
    FDone = true;
}

QString QuoteIdent(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace tbsql
