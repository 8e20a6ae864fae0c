// The command-line conventions of every program and the build's version.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The build's version: what --version prints in every program and the About box shows.
QString BuildVersion();

// The command line of one of the family's programs, read the Linux way: --help and --version
// print and end with status 0 before anything is created, "--opt value" and "--opt=value"
// both work, and an unknown option or a missing value ends with "Try --help" and status 2.
class TToolCommandLine {
public:
    static constexpr int ExitUsage = 2;

    // exitStatuses: one line per status ("  0  started"), shown under --help.
    TToolCommandLine(const QString& program, const QString& description,
                     const QString& exitStatuses);

    QCommandLineParser& Parser() { return FParser; }

    // Parses the arguments (the program's name first). The status to end with when the
    // program is to end now (help, version, a usage error), nothing when it is to go on.
    std::optional<int> Parse(const QStringList& arguments);

    // Writes "PROGRAM: text" and "Try --help ..." to standard error; the usage status.
    int UsageError(const QString& text) const;

    QString HelpText() const;

private:
    QString FProgram;
    QString FExitStatuses;
    QCommandLineParser FParser;
};

// The arguments as the program received them, the program's name first.
QStringList ArgumentList(int argc, char** argv);

} // namespace platform
