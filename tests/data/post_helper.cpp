// A child process for the durability test: posts one LocalJEXMaster row in the folder given,
// starts a second row without posting it, reports both on standard output and then waits on
// standard input until it is killed.
#include "data/tbtables.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tavl_data_post_helper DIR\n", stderr);
        return 2;
    }
    TtbTable table(nullptr);
    table.SetDatabaseName(QString::fromLocal8Bit(argv[1]));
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
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
