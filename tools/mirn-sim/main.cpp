// The web service simulator: serves the login and the two lists from a data file, with
// faults that tests and demos switch on. See README.md.
#include "simserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

int Fail(int code, const QString& text) {
    std::fprintf(stderr, "mirn-sim: %s\n", qPrintable(text));
    return code;
}

void Say(const QString& text) {
    std::fprintf(stdout, "mirn-sim: %s\n", qPrintable(text));
    std::fflush(stdout);
}

void DefineOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Simulates the MIRN web service: the login and the land-line and mobile "
                       "event lists, served from a JSON data file."));
    parser.addHelpOption();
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
    });
}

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
    QCommandLineParser parser;
    DefineOptions(parser);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    const QHostAddress address(parser.value(QStringLiteral("bind")));
    if (!portOk || port > 65535 || address.isNull() || !parser.isSet(QStringLiteral("data")))
        return Fail(ExitUsage, QStringLiteral("usage: mirn-sim --port N --data FILE (see --help)"));
    if (parser.isSet(QStringLiteral("cert")) != parser.isSet(QStringLiteral("key")))
        return Fail(ExitUsage, QStringLiteral("--cert and --key go together"));

    mirnsim::SimData data;
    QString error;
    if (!mirnsim::LoadSimData(parser.value(QStringLiteral("data")), data, error))
        return Fail(ExitFailed, error);
    mirnsim::SimService service(std::move(data));
    if (!ReadFaults(parser.values(QStringLiteral("fault")), service, error))
        return Fail(ExitUsage, error);

    mirnsim::SimServer server(service);
    QObject::connect(&server, &mirnsim::SimServer::Note, &Say);
    if (parser.isSet(QStringLiteral("cert")) &&
        !server.UseTls(parser.value(QStringLiteral("cert")), parser.value(QStringLiteral("key")),
                       error))
        return Fail(ExitFailed, error);
    if (!server.Listen(address, quint16(port), error))
        return Fail(ExitFailed, error);
    Say(QStringLiteral("listening on ") + server.BaseUrl());
    return app.exec();
}
