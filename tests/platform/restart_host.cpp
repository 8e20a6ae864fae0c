// A program that restarts itself through the restarter as the handler does, for the
// restarter's tests:
//   tavl_restart_host MARKER CAPTION LINGER_MS ENDING_MS
// Opens a window with the caption on the bus and appends "start <pid>" to MARKER. The first
// start (MARKER empty or missing) launches the restarter (from this program's folder) with
// the restart command line, keeps its window LINGER_MS, closes it, runs on ENDING_MS without
// a window (a program still ending), appends "end <pid>" and ends. A LINGER_MS below 0
// closes the window before the launch, so the restarter never sees it. A later start
// appends "end <pid>" and ends at once.
#include "platform/bus.h"
#include "platform/messages.h"
#include "platform/zexertns.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

bool Append(const QString& marker, const QString& line) {
    QFile file(marker);
    if (!file.open(QIODevice::Append))
        return false;
    file.write(line.toUtf8() + '\n');
    return true;
}

QString Line(const char* what) {
    return QLatin1String(what) + QLatin1Char(' ') +
           QString::number(QCoreApplication::applicationPid());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: tavl_restart_host MARKER CAPTION LINGER_MS ENDING_MS\n");
        return 2;
    }
    const QString marker = args[1];
    const bool first = !QFile::exists(marker) || QFile(marker).size() == 0;
    platform::MessageReceiver receiver;
    platform::BusWindow window(platform::DefaultBus(), QStringLiteral("TRestartHost"), &receiver);
    QString error;
    if (!window.Open(args[2], error) || !Append(marker, Line("start"))) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!first)
        return Append(marker, Line("end")) ? 0 : 1;
    const int lingerMs = args[3].toInt();
    if (lingerMs < 0)
        window.Close();
    try {
        LaunchPgm1(RestarterCommandLine(QCoreApplication::applicationDirPath(), args[2]));
    } catch (const EChainError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 4;
    }
    QTimer::singleShot(std::max(lingerMs, 0), &app, [&] {
        window.Close();
        QTimer::singleShot(args[4].toInt(), &app,
                           [&] { QCoreApplication::exit(Append(marker, Line("end")) ? 0 : 1); });
    });
    return app.exec();
}
