// Opens a window on the bus, prints "ready <handle>", then one line per received message
// ("<msg> <wparam> <lparam>"); ends after the given number of messages or ten seconds.
#include "platform/bus.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tavl_bus_listener CLASS CAPTION COUNT\n");
        return 2;
    }
    int remaining = args[3].toInt();
    platform::MessageReceiver receiver;
    platform::BusWindow window(platform::DefaultBus(), args[1], &receiver);
    QString error;
    if (!window.Open(args[2], error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&receiver, &platform::MessageReceiver::MessageReceived,
                     [&remaining](const platform::TMsg& msg) {
                         std::printf("%u %lld %lld\n", msg.Msg, static_cast<long long>(msg.WParam),
                                     static_cast<long long>(msg.LParam));
                         std::fflush(stdout);
                         if (--remaining <= 0)
                             QCoreApplication::quit();
                     });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(3); });
    std::printf("ready %lld\n", static_cast<long long>(window.Handle()));
    std::fflush(stdout);
    return app.exec();
}
