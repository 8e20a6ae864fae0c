// Sets up the handler's table files: installations, the demo and the tests make their tables
// with it.
#include "data/tbdict.h"
#include "data/tberror.h"
#include "data/tbtool.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

const char* const UsageText =
    "Usage:\n"
    "  tavl-tables create DIR TABLE...\n"
    "      make the empty file of each table in the folder DIR (made when missing);\n"
    "      an existing file is never replaced\n"
    "  tavl-tables import DIR TABLE FILE\n"
    "      add the rows of the CSV file FILE (\"-\" reads standard input) to the table;\n"
    "      its first line names the columns; all rows or none are added\n"
    "  tavl-tables export DIR TABLE\n"
    "      print the rows of the table as CSV, with a header line\n"
    "  tavl-tables tables\n"
    "      list the tables and their files\n"
    "\n"
    "CSV: UTF-8, fields separated by \",\", quoted with '\"' when needed; dates YYYY-MM-DD,\n"
    "times HH:MM:SS, switches 0 or 1, an empty field for no value.\n";

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

int Usage(const char* problem) {
    std::fprintf(stderr, "tavl-tables: %s\n\n%s", problem, UsageText);
    return ExitUsage;
}

QByteArray ReadInput(const QString& fileName) {
    QFile file;
    const bool opened = fileName == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw EDatabaseError(
            QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));
    return file.readAll();
}

void Write(const QByteArray& bytes, FILE* stream) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int Run(const QStringList& args) {
    const QString command = args.value(0);
    if (command == QLatin1String("create") && args.size() >= 3) {
        for (qsizetype i = 2; i < args.size(); ++i)
            tbtool::CreateTableFile(args[1], args[i]);
        return ExitOk;
    }
    if (command == QLatin1String("import") && args.size() == 4) {
        const int rows = tbtool::ImportTableCsv(args[1], args[2], ReadInput(args[3]));
        std::fprintf(stderr, "%d rows added to %s\n", rows, qPrintable(args[2]));
        return ExitOk;
    }
    if (command == QLatin1String("export") && args.size() == 3) {
        Write(tbtool::ExportTableCsv(args[1], args[2]), stdout);
        return ExitOk;
    }
    if (command == QLatin1String("tables") && args.size() == 1) {
        for (const TtbTableDef& def : TableDefs())
            std::printf("%s %s\n", qPrintable(def.TableName), qPrintable(def.FileName));
        return ExitOk;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(UsageText, stdout);
        return ExitOk;
    }
    return Usage("unknown command or wrong number of arguments");
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    try {
        return Run(QCoreApplication::arguments().mid(1));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "tavl-tables: %s\n", e.what());
        return ExitFailed;
    }
}
