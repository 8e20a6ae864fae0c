// A child process for the durability tests, killed by them. "DIR": posts one LocalJEXMaster
// row in the folder, starts a second row without posting it, reports both on standard
// output. "DIR inside [rollback]": stops in the middle of a large insert whose changes have
// already reached the disk (with "rollback", in the rollback-journal form of the previous
// release). Then it waits on standard input until it is killed.
#include "data/sqlitefile.h"
#include "data/tbtables.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

void PostAndFill(const QString& folder) {
    TtbTable table(nullptr);
    table.SetDatabaseName(folder);
    table.SetTableName(QStringLiteral("LocalJEXMaster"));
    table.Open();
    table.Insert();
    table.FieldByName(QStringLiteral("EmpId")).SetAsInteger(101);
    table.FieldByName(QStringLiteral("CallerID")).SetAsString(QStringLiteral("posted"));
    table.Post();
    std::printf("posted %d\n", table.FieldByName(QStringLiteral("JexId")).AsInteger());
    table.Insert();
    table.FieldByName(QStringLiteral("EmpId")).SetAsInteger(102);
    table.FieldByName(QStringLiteral("CallerID")).SetAsString(QStringLiteral("pending"));
    std::printf("filled\n");
}

// The open transaction stays with the connection, which is never closed.
void StopInsideAnInsert(const QString& folder, bool rollbackJournal) {
    static tbsql::Connection db(QDir(folder).filePath(QStringLiteral("JexMstL.dat")),
                                tbsql::OpenMode::ReadWrite);
    if (rollbackJournal)
        db.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    db.Exec(QStringLiteral("PRAGMA cache_size=4")); // the changes spill to the disk
    db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (int i = 0; i < 500; ++i)
        db.Exec(QStringLiteral("INSERT INTO LocalJEXMaster (EmpId, Comments) VALUES (%1, '%2')")
                    .arg(200 + i)
                    .arg(QString(40, QLatin1Char('x'))));
    std::printf("inside\n");
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const bool inside = argc >= 3 && std::strcmp(argv[2], "inside") == 0;
    if (argc < 2 || (argc >= 3 && !inside)) {
        std::fputs("usage: tavl_data_post_helper DIR [inside [rollback]]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (inside)
        StopInsideAnInsert(folder, argc >= 4 && std::strcmp(argv[3], "rollback") == 0);
    else
        PostAndFill(folder);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
