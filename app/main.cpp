#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

const char* const UsageText =
    "Usage: tavl-mirn-handler [--program-dir DIR] [/CHAINED] [/BRNID<n>] [Qt options]\n"
    "\n"
    "Downloads land-line call-ins and mobile check-in/out events from the MIRN web service\n"
    "and writes them into the local call-in table.\n"
    "\n"
    "  --program-dir DIR  folder with TAVL.INI, Version.INI, Language.INI, Temp/ and Logs/\n"
    "                     (default: the folder of this executable)\n"
    "  /CHAINED           started by another program of the family: take its project\n"
    "                     variables from the shared block\n"
    "  /BRNID<n>          branch id of the shared block\n"
    "  --help             print this text and exit\n"
    "  --version          print the version and exit\n";

struct TCommandLine {
    QString ProgramDir;
    bool ShowHelp = false;
    bool ShowVersion = false;
    QString Error;
};

TCommandLine ParseCommandLine(const QStringList& args) {
    TCommandLine result;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.ShowHelp = true;
        } else if (arg == QLatin1String("--version")) {
            result.ShowVersion = true;
        } else if (arg == QLatin1String("--program-dir")) {
            if (i + 1 >= args.size()) {
                result.Error = QStringLiteral("--program-dir needs a folder");
                return result;
            }
            result.ProgramDir = args[++i];
        } else if (arg.startsWith(QLatin1String("--program-dir="))) {
            result.ProgramDir = arg.mid(14);
        }
        // "/CHAINED", "/BRNID<n>" and Qt's own options are read where they are used.
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavl-mirn-handler"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVL_VERSION));

    const TCommandLine cmd = ParseCommandLine(QCoreApplication::arguments());
    if (!cmd.Error.isEmpty()) {
        std::fprintf(stderr, "tavl-mirn-handler: %s\n%s", qPrintable(cmd.Error), UsageText);
        return 2;
    }
    if (cmd.ShowHelp) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (cmd.ShowVersion) {
        std::printf("tavl-mirn-handler %s\n", TAVL_VERSION);
        return 0;
    }
    const QString programDir = cmd.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : QDir(cmd.ProgramDir).absolutePath();
    if (!QFileInfo(programDir).isDir()) {
        std::fprintf(stderr, "tavl-mirn-handler: program folder %s does not exist\n",
                     qPrintable(programDir));
        return 2;
    }
    std::printf("tavl-mirn-handler %s: program folder %s\n", TAVL_VERSION, qPrintable(programDir));
    return 0;
}
