// Does from the command line what the family's programs do on the window-message bus.
#include "platform/bus.h"
#include "platform/toolcli.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Turns a command line into one action on the message bus. main checks the command and its options
// before the bus is opened, then hands off to Register, Post, Broadcast or List, and each of these
// returns the exit code. Post and Broadcast share MessageId and Parameters to fill a TMsg from
// NAME, WPARAM and LPARAM. Errors leave through Fail, which writes the text to standard error and
// returns the code, so a handler can end with return Fail(...).
const char* const Description =
    "Registers, posts and broadcasts the family's window messages on the message bus.\n"
    "\n"
    "Commands:\n"
    "  register NAME                         register the message name and print its id\n"
    "  post --class CLASS --caption CAPTION NAME [WPARAM [LPARAM]]\n"
    "                                        post the registered message to the window\n"
    "                                        found by class and caption\n"
    "  broadcast NAME [WPARAM [LPARAM]]      post it to every window of the bus\n"
    "  list                                  list the windows of the bus (handle, class,\n"
    "                                        caption)\n"
    "\n"
    "NAME may also be a message number. The bus folder is $VYX_BUS_DIR, else\n"
    "$XDG_RUNTIME_DIR/vyx-bus, else /tmp/vyx-bus-<uid>.";

const char* const ExitStatusText = "  0  done\n"
                                   "  1  the bus or the message could not be used\n"
                                   "  2  the command line is wrong\n"
                                   "  3  post found no window of that class and caption\n";

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitNotFound = 3 };

// The hint line is added only for ExitUsage; any other code writes the text alone.
int Fail(int code, const QString& text) {
    std::fprintf(stderr, "tavl-msg: %s\n%s", qPrintable(text),
                 code == ExitUsage ? "Try --help for the usage.\n" : "");
    return code;
}

// A number is taken as it stands; a name is registered (as every program of the family does
// before it posts).
bool MessageId(platform::MessageBus& bus, const QString& nameOrNumber, quint32& id,
               QString& error) {
    bool isNumber = false;
    // toUInt reads base ten, so "49152" is used as the id without touching the bus, while "0x10"
    // or "-1" fail here and are registered as names.
    id = nameOrNumber.toUInt(&isNumber);
    if (isNumber)
        return true;
    id = bus.RegisterMessage(nameOrNumber, error);
    // A zero id from RegisterMessage counts as failure, and the caller reports the error text it
    // got back.
    return id != 0;
}

// Fills WParam from args[from] and LParam from args[from + 1] when they are given; one that is
// absent keeps the value TMsg starts with. With args ["N", "7", "-2"] and from 1, WParam is 7 and
// LParam -2; a fourth argument, or a field that toLongLong cannot read, fails.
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
    // Registers even an all-digit name, unlike MessageId, and prints the id alone on its line so a
    // script can capture it.
    const quint32 id = bus.RegisterMessage(args[0], error);
    if (id == 0)
        return Fail(ExitFailed, error);
    std::printf("%u\n", id);
    return ExitOk;
}

int Post(platform::MessageBus& bus, const QString& className, const QString& caption,
         const QStringList& args) {
    // Only the class and NAME are checked here; an unset --caption arrives as an empty string and
    // goes to FindWindow as it is.
    if (className.isEmpty() || args.isEmpty())
        return Fail(ExitUsage, QStringLiteral("post needs --class, --caption and NAME"));
    QString error;
    platform::TMsg msg;
    // The id and parameters are settled before the window is looked up, so a bad NAME or number
    // ends with exit 1 even when no window matches.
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
    // Zero windows reached is still printed and ends with ExitOk.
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

// A negative WPARAM or LPARAM ("-1") is a value, not an option.
QStringList MarkNegativeNumbers(QStringList arguments) {
    // Static, so the pattern is built once; it matches only plain negative integers such as "-1",
    // not "-1.5".
    static const QRegularExpression negative(QStringLiteral("^-[0-9]+$"));
    // Starts at 1 to skip the program name. An existing "--" already ends the options, so nothing
    // is added. Otherwise "--" goes in before the first negative number: broadcast X -1 becomes
    // broadcast X -- -1. Every later argument becomes positional too, so options must come before
    // it.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        if (negative.match(arguments[i]).hasMatch()) {
            arguments.insert(i, QStringLiteral("--"));
            break;
        }
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::TToolCommandLine cmd(QStringLiteral("tavl-msg"), QString::fromLatin1(Description),
                                   QString::fromLatin1(ExitStatusText));
    QCommandLineParser& parser = cmd.Parser();
    parser.addOption({QStringLiteral("class"), QStringLiteral("post: the window's class."),
                      QStringLiteral("CLASS")});
    parser.addOption({QStringLiteral("caption"), QStringLiteral("post: the window's caption."),
                      QStringLiteral("CAPTION")});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("register, post, broadcast or list."),
                                 QStringLiteral("COMMAND [ARGUMENTS]"));
    // A status set by Parse ends the program with it; an unset one means options and positional
    // arguments can be read.
    if (const std::optional<int> status =
            cmd.Parse(MarkNegativeNumbers(platform::ArgumentList(argc, argv))))
        return *status;
    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return cmd.UsageError(QStringLiteral("a command is needed"));
    const QString command = args.takeFirst();
    const QString className = parser.value(QStringLiteral("class"));
    const QString caption = parser.value(QStringLiteral("caption"));
    // All usage checks run before the bus is made, so a wrong command line never reaches the bus
    // folder.
    if ((parser.isSet(QStringLiteral("class")) || parser.isSet(QStringLiteral("caption"))) &&
        command != QLatin1String("post"))
        return cmd.UsageError(QStringLiteral("--class and --caption belong to post"));
    if (command != QLatin1String("register") && command != QLatin1String("post") &&
        command != QLatin1String("broadcast") && command != QLatin1String("list"))
        return cmd.UsageError(QStringLiteral("unknown command %1").arg(command));
    if (command == QLatin1String("list") && !args.isEmpty())
        return cmd.UsageError(QStringLiteral("list takes no arguments"));
    platform::MessageBus bus(platform::DefaultBusFolder());
    QString error;
    // A bus that is not ready ends with exit 1 before any command runs, list included.
    if (!bus.Ready(error))
        return Fail(ExitFailed, error);
    if (command == QLatin1String("register"))
        return Register(bus, args);
    if (command == QLatin1String("post"))
        return Post(bus, className, caption, args);
    if (command == QLatin1String("broadcast"))
        return Broadcast(bus, args);
    // Every other command was rejected above, so only list reaches here.
    return List(bus);
}
