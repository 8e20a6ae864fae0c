// The web service simulator: serves the login and the two lists from a data file, with
// faults that tests and demos switch on. See README.md.
#include "simserver.h"

#include "platform/toolcli.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

// Only the failure code is named here; the other statuses are those listed in ExitStatusText.
enum ExitCode { ExitFailed = 1 };

// This prints to stderr with the tool's prefix and returns the code, so main can return the result
// in one statement.
int Fail(int code, const QString& text) {
    std::fprintf(stderr, "mirn-sim: %s\n", qPrintable(text));
    return code;
}

// The line is flushed at once because stdout is buffered when it is a pipe, and a reader would
// otherwise not see lines such as "listening on" until later.
void Say(const QString& text) {
    std::fprintf(stdout, "mirn-sim: %s\n", qPrintable(text));
    std::fflush(stdout);
}

const char* const ExitStatusText = "  (it serves until a signal ends it)\n"
                                   "  1  the data file, the certificate or the port could not "
                                   "be used\n"
                                   "  2  the command line is wrong\n";

void DefineOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
         QStringLiteral("N"), QStringLiteral("8080")},
        {QStringLiteral("data"), QStringLiteral("The data file (JSON)."), QStringLiteral("FILE")},
        {QStringLiteral("bind"), QStringLiteral("Address to listen on."), QStringLiteral("ADDRESS"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("fault"),
         QStringLiteral("Switch a fault on from the start: TARGET:KIND[:VALUE] (repeatable)."),
         QStringLiteral("FAULT")},
        {QStringLiteral("cert"), QStringLiteral("Serve HTTPS with this PEM certificate."),
         QStringLiteral("FILE")},
        {QStringLiteral("key"), QStringLiteral("The PEM private key of --cert."),
         QStringLiteral("FILE")},
        {QStringLiteral("trickle"),
         QStringLiteral("Show N items of each list at first and N more whenever an answer "
                        "reaches the last one shown (0: all at once)."),
         QStringLiteral("N"), QStringLiteral("0")},
    });
}

// Faults are read in command-line order and the loop stops at the first one that cannot be read,
// with that function's error text. Faults before it have already been added, but main then exits
// with a usage error.
bool ReadFaults(const QStringList& arguments, mirnsim::SimService& service, QString& error) {
    for (const QString& argument : arguments) {
        mirnsim::SimFault fault;
        if (!mirnsim::FaultFromArgument(argument, fault, error))
            return false;
        service.AddFault(fault);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirn-sim"));
    platform::TToolCommandLine cmd(
        QStringLiteral("mirn-sim"),
        QStringLiteral("Simulates the MIRN web service: the login and the land-line and mobile "
                       "event lists, served from a JSON data file."),
        QString::fromLatin1(ExitStatusText));
    QCommandLineParser& parser = cmd.Parser();
    DefineOptions(parser);
    // When Parse returns a status, the program ends with it at once and nothing below runs.
    if (const std::optional<int> status = cmd.Parse(QCoreApplication::arguments()))
        return *status;
    if (!parser.positionalArguments().isEmpty())
        return cmd.UsageError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    // The range check matters because the value is later cast to quint16, where 70000 would
    // silently wrap to 4464.
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    // QHostAddress built from text that is not an address is null, and that is rejected below.
    const QHostAddress address(parser.value(QStringLiteral("bind")));
    if (!portOk || port > 65535 || address.isNull() || !parser.isSet(QStringLiteral("data")))
        return cmd.UsageError(QStringLiteral("usage: mirn-sim --port N --data FILE"));
    // The options are accepted only as a pair: both --cert and --key, or neither.
    if (parser.isSet(QStringLiteral("cert")) != parser.isSet(QStringLiteral("key")))
        return cmd.UsageError(QStringLiteral("--cert and --key go together"));

    mirnsim::SimData data;
    QString error;
    // The data file is read before --trickle is checked, so a bad data file is reported first and
    // with exit code 1.
    if (!mirnsim::LoadSimData(parser.value(QStringLiteral("data")), data, error))
        return Fail(ExitFailed, error);
    bool trickleOk = false;
    const int trickle = parser.value(QStringLiteral("trickle")).toInt(&trickleOk);
    if (!trickleOk || trickle < 0)
        return cmd.UsageError(QStringLiteral("--trickle takes a whole number of 0 or more"));
    mirnsim::SimService service(std::move(data));
    // A trickle of 0 shows each list whole from the first request.
    service.SetTrickle(trickle);
    if (!ReadFaults(parser.values(QStringLiteral("fault")), service, error))
        return cmd.UsageError(error);

    mirnsim::SimServer server(service);
    // Every note the server emits is printed to stdout as it happens.
    QObject::connect(&server, &mirnsim::SimServer::Note, &Say);
    // TLS is set up before Listen, so a bad certificate or key ends the program before any port is
    // opened.
    if (parser.isSet(QStringLiteral("cert")) &&
        !server.UseTls(parser.value(QStringLiteral("cert")), parser.value(QStringLiteral("key")),
                       error))
        return Fail(ExitFailed, error);
    if (!server.Listen(address, quint16(port), error))
        return Fail(ExitFailed, error);
    // This line is printed only once Listen has succeeded, so a reader that waits for it can then
    // connect.
    Say(QStringLiteral("listening on ") + server.BaseUrl());
    // The event loop serves until a signal ends the process.
    return app.exec();
}
