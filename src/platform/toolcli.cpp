// The shared command-line parsing of every program: --help, --version, usage errors.
#include "toolcli.h"

#include <QCoreApplication>

#include <cstdio>

namespace platform {

QString BuildVersion() {
    return QStringLiteral(TAVL_VERSION);
}

TToolCommandLine::TToolCommandLine(const QString& program, const QString& description,
                                   const QString& exitStatuses)
    : FProgram(program), FExitStatuses(exitStatuses) {
    FParser.setApplicationDescription(description);
    FParser.addHelpOption();
    FParser.addVersionOption();
}

QString TToolCommandLine::HelpText() const {
    // helpText() names the program after the running executable; the family's name is used.
    QString text = FParser.helpText();
    // The usage line names the program as it was called; the family's name reads better.
    const QString called = QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty()
                               ? QCoreApplication::arguments().constFirst()
                               : QStringLiteral("<executable_name>");
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage + called))
        text.replace(usage.size(), called.size(), FProgram);
    if (!FExitStatuses.isEmpty())
        text += QStringLiteral("\nExit status:\n") + FExitStatuses;
    return text;
}

std::optional<int> TToolCommandLine::Parse(const QStringList& arguments) {
    if (!FParser.parse(arguments))
        return UsageError(FParser.errorText());
    if (FParser.isSet(QStringLiteral("help")) || FParser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(HelpText()), stdout);
        return 0;
    }
    if (FParser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(FProgram), qPrintable(BuildVersion()));
        return 0;
    }
    return std::nullopt;
}

int TToolCommandLine::UsageError(const QString& text) const {
    std::fprintf(stderr, "%s: %s\nTry --help for the usage.\n", qPrintable(FProgram),
                 qPrintable(text));
    return ExitUsage;
}

QStringList ArgumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace platform
