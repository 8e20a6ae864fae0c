// Sets up the handler's table files: installations, the demo and the tests make their tables
// with it.
#include "data/tbdict.h"
#include "data/tberror.h"
#include "data/tbtool.h"
#include "platform/toolcli.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Takes one command with its table arguments, and Run hands it to the tbtool functions for create,
// import and export, or to TableDefs for the listing. Run returns -1 for an unknown command or a
// wrong argument count, and main turns that into a usage error. An EDatabaseError thrown by
// ReadInput or a tbtool call reaches the catch in main, is printed, and ends with ExitFailed.
const char* const Description =
    "Makes, loads and prints the handler's table files.\n"
    "\n"
    "Commands:\n"
    "  create DIR TABLE...    make the empty file of each table in the folder DIR (made when\n"
    "                         missing); an existing file is never replaced\n"
    "  import DIR TABLE FILE  add the rows of the CSV file FILE (\"-\" reads standard input)\n"
    "                         to the table; its first line names the columns; all rows or\n"
    "                         none are added\n"
    "  export DIR TABLE       print the rows of the table as CSV, with a header line\n"
    "  tables                 list the tables and their files\n"
    "\n"
    "CSV: UTF-8, fields separated by \",\", quoted with '\"' when needed; dates YYYY-MM-DD,\n"
    "times HH:MM:SS, switches 0 or 1, an empty field for no value.";

const char* const ExitStatusText = "  0  done\n"
                                   "  1  a table, file or row could not be used (nothing of an\n"
                                   "     import is added then)\n"
                                   "  2  the command line is wrong\n";

enum ExitCode { ExitOk = 0, ExitFailed = 1 };

QByteArray ReadInput(const QString& fileName) {
    QFile file;
    // For "-" the QFile wraps standard input. Otherwise the comma expression sets the name before
    // opening, so errorString and the message refer to that file.
    const bool opened = fileName == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw EDatabaseError(
            QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));
    // The whole input is read before ImportTableCsv sees any of it.
    return file.readAll();
}

void Write(const QByteArray& bytes, FILE* stream) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int Run(const QStringList& args) {
    const QString command = args.value(0);
    if (command == QLatin1String("create") && args.size() >= 3) {
        // Tables are made one at a time from args[2] on. If one throws, those before it stay made
        // and the rest are not tried.
        for (qsizetype i = 2; i < args.size(); ++i)
            tbtool::CreateTableFile(args[1], args[i]);
        return ExitOk;
    }
    if (command == QLatin1String("import") && args.size() == 4) {
        const int rows = tbtool::ImportTableCsv(args[1], args[2], ReadInput(args[3]));
        // The count goes to standard error; 1 gives "1 row added to T", and any other count says
        // "rows".
        std::fprintf(stderr, "%d %s added to %s\n", rows, rows == 1 ? "row" : "rows",
                     qPrintable(args[2]));
        return ExitOk;
    }
    if (command == QLatin1String("export") && args.size() == 3) {
        // The CSV bytes are written exactly as returned and flushed at once.
        Write(tbtool::ExportTableCsv(args[1], args[2]), stdout);
        return ExitOk;
    }
    if (command == QLatin1String("tables") && args.size() == 1) {
        for (const TtbTableDef& def : TableDefs())
            std::printf("%s %s\n", qPrintable(def.TableName), qPrintable(def.FileName));
        return ExitOk;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    platform::TToolCommandLine cmd(QStringLiteral("tavl-tables"), QString::fromLatin1(Description),
                                   QString::fromLatin1(ExitStatusText));
    cmd.Parser().addPositionalArgument(QStringLiteral("command"),
                                       QStringLiteral("create, import, export or tables."),
                                       QStringLiteral("COMMAND [ARGUMENTS]"));
    if (const std::optional<int> status = cmd.Parse(platform::ArgumentList(argc, argv)))
        return *status;
    try {
        const int status = Run(cmd.Parser().positionalArguments());
        // Only a negative status means the arguments matched no command; 0 from a command passes
        // through unchanged.
        return status >= 0 ? status
                           : cmd.UsageError(QStringLiteral("unknown command or wrong number of "
                                                           "arguments"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "tavl-tables: %s\n", e.what());
        return ExitFailed;
    }
}
