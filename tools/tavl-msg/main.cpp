// Does from the command line what the family's programs do on the window-message bus.
#include "platform/bus.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

const char* const UsageText =
    "Usage:\n"
    "  tavl-msg register NAME\n"
    "      register the message name and print its id\n"
    "  tavl-msg post --class CLASS --caption CAPTION NAME [WPARAM [LPARAM]]\n"
    "      post the registered message to the window found by class and caption\n"
    "  tavl-msg broadcast NAME [WPARAM [LPARAM]]\n"
    "      post the registered message to every window of the bus\n"
    "  tavl-msg list\n"
    "      list the windows of the bus (handle, class, caption)\n"
    "\n"
    "NAME may also be a message number. The bus folder is $VYX_BUS_DIR, else\n"
    "$XDG_RUNTIME_DIR/vyx-bus, else /tmp/vyx-bus-<uid>.\n";

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitNotFound = 3 };

int Fail(int code, const QString& text) {
    std::fprintf(stderr, "tavl-msg: %s\n", qPrintable(text));
    return code;
}

// A number is taken as it stands; a name is registered (as every program of the family does
// before it posts).
bool MessageId(platform::MessageBus& bus, const QString& nameOrNumber, quint32& id,
               QString& error) {
    bool isNumber = false;
    id = nameOrNumber.toUInt(&isNumber);
    if (isNumber)
        return true;
    id = bus.RegisterMessage(nameOrNumber, error);
    return id != 0;
}

bool Parameters(const QStringList& args, qsizetype from, platform::TMsg& msg, QString& error) {
    bool ok = true;
    if (args.size() > from)
        msg.WParam = args[from].toLongLong(&ok);
    if (ok && args.size() > from + 1)
        msg.LParam = args[from + 1].toLongLong(&ok);
    if (!ok || args.size() > from + 2) {
        error = QStringLiteral("WPARAM and LPARAM must be decimal numbers");
        return false;
    }
    return true;
}

int Register(platform::MessageBus& bus, const QStringList& args) {
    if (args.size() != 1)
        return Fail(ExitUsage, QStringLiteral("register takes one NAME"));
    QString error;
    const quint32 id = bus.RegisterMessage(args[0], error);
    if (id == 0)
        return Fail(ExitFailed, error);
    std::printf("%u\n", id);
    return ExitOk;
}

int Post(platform::MessageBus& bus, QStringList args) {
    QString className, caption;
    while (args.size() >= 2 && args[0].startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--class"))
            className = value;
        else if (option == QLatin1String("--caption"))
            caption = value;
        else
            return Fail(ExitUsage, QStringLiteral("unknown option %1").arg(option));
    }
    if (className.isEmpty() || args.isEmpty())
        return Fail(ExitUsage, QStringLiteral("post needs --class, --caption and NAME"));
    QString error;
    platform::TMsg msg;
    if (!MessageId(bus, args[0], msg.Msg, error) || !Parameters(args, 1, msg, error))
        return Fail(ExitFailed, error);
    const qint64 handle = bus.FindWindow(className, caption);
    if (handle == 0)
        return Fail(ExitNotFound, QStringLiteral("no window of class \"%1\" with caption \"%2\"")
                                      .arg(className, caption));
    if (!bus.Post(handle, msg, error))
        return Fail(ExitFailed, error);
    std::printf("posted %u to window %lld\n", msg.Msg, static_cast<long long>(handle));
    return ExitOk;
}

int Broadcast(platform::MessageBus& bus, const QStringList& args) {
    if (args.isEmpty())
        return Fail(ExitUsage, QStringLiteral("broadcast needs NAME"));
    QString error;
    platform::TMsg msg;
    if (!MessageId(bus, args[0], msg.Msg, error) || !Parameters(args, 1, msg, error))
        return Fail(ExitFailed, error);
    const int reached = bus.Broadcast(msg);
    std::printf("broadcast %u to %d window(s)\n", msg.Msg, reached);
    return ExitOk;
}

int List(platform::MessageBus& bus) {
    for (const platform::TBusWindowInfo& info : bus.ListWindows())
        std::printf("%lld\t%s\t%s\n", static_cast<long long>(info.Handle),
                    qPrintable(info.ClassName), qPrintable(info.Caption));
    return ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(UsageText, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? ExitUsage : ExitOk;
    }
    platform::MessageBus bus(platform::DefaultBusFolder());
    QString error;
    if (!bus.Ready(error))
        return Fail(ExitFailed, error);
    const QString command = args.takeFirst();
    if (command == QLatin1String("register"))
        return Register(bus, args);
    if (command == QLatin1String("post"))
        return Post(bus, args);
    if (command == QLatin1String("broadcast"))
        return Broadcast(bus, args);
    if (command == QLatin1String("list"))
        return List(bus);
    return Fail(ExitUsage, QStringLiteral("unknown command %1\n%2").arg(command, UsageText));
}
