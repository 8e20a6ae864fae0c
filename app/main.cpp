// Program start of tavl-mirn-handler: the command line, the start-up blocks and the main window.
#include "config/JexGLB.h"
#include "config/JexPVAR.h"
#include "config/zInter.h"
#include "data/JexDb_.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/servicenotify.h"
#include "platform/signals.h"
#include "platform/toolcli.h"
#include "shell/AppWindow.h"
#include "shell/JexCaMn.h"
#include "shell/qtmessages.h"
#include "shell/qtui.h"
#include "util/othrtns.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace {

enum ExitCode {
    ExitOk = 0,
    ExitStartUpFailed = 1,
    ExitUsage = platform::TToolCommandLine::ExitUsage,
    ExitCriticalError = TJEXCallHandlerMainForm::ExitCriticalError,
    ExitRestartBySupervisor = TJEXCallHandlerMainForm::ExitRestartBySupervisor,
};

const char* const ExitStatusText =
    "  0  ended as asked (an end message, Exit, a restart), or another copy runs\n"
    "  1  the start failed (a missing or unusable TAVL.INI, Version.INI, TAVLSys.ini, data\n"
    "     folder, web address or password); the reason is on standard error\n"
    "  2  the command line is wrong\n"
    "  3  a critical error ended a run without a display (the log holds the details)\n"
    "  4  a restart (daily, memory or ReStart) under systemd: the service manager starts the\n"
    "     handler again (without systemd the restarter does, and the status is 0)\n";

// Qt's own options: they stay on the command line for the application object and are
// hidden from --help.
void AddQtOptions(QCommandLineParser& parser) {
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                             "stylesheet", "session", "display", "geometry", "name", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

struct TCommandLine {
    QString ProgramDir;
    bool EncodePassword = false;
};

// Read before the application object exists, so --help and --version work without a
// display and create nothing. "/CHAINED" and "/BRNID<n>" are read where they are used.
std::optional<int> ParseCommandLine(int argc, char** argv, TCommandLine& result) {
    platform::TToolCommandLine cmd(
        QStringLiteral("tavl-mirn-handler"),
        QStringLiteral("Downloads land-line call-ins and mobile check-in/out events from the MIRN "
                       "web service and writes them into the local call-in table.\n"
                       "Qt's own options work too: -platform offscreen runs without a display "
                       "(chosen by itself when there is none)."),
        QString::fromLatin1(ExitStatusText));
    QCommandLineParser& parser = cmd.Parser();
    // "-platform offscreen" is one of Qt's options, not a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({QStringLiteral("program-dir"),
                      QStringLiteral("Folder with TAVL.INI, Version.INI, Language.INI, Temp/ and "
                                     "Logs/ (default: the folder of this executable)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("encode-password"),
                      QStringLiteral("Read a password from standard input and print the form to "
                                     "store as the \"pwd\" key of section [User] in TAVL.INI.")});
    parser.addPositionalArgument(QStringLiteral("/CHAINED"),
                                 QStringLiteral("Started by another program of the family: take "
                                                "its project variables from the shared block."),
                                 QStringLiteral("[/CHAINED]"));
    parser.addPositionalArgument(QStringLiteral("/BRNID<n>"),
                                 QStringLiteral("Branch id of the shared block (with /CHAINED)."),
                                 QStringLiteral("[/BRNID<n>]"));
    AddQtOptions(parser);
    if (const std::optional<int> status = cmd.Parse(platform::ArgumentList(argc, argv)))
        return status;
    result.ProgramDir = parser.value(QStringLiteral("program-dir"));
    result.EncodePassword = parser.isSet(QStringLiteral("encode-password"));
    if (parser.isSet(QStringLiteral("program-dir")) && result.ProgramDir.isEmpty())
        return cmd.UsageError(QStringLiteral("--program-dir needs a folder"));
    return std::nullopt;
}

// Without a display the handler still runs, in an offscreen window.
void ChooseOffscreenWithoutDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The password never comes from the command line, where other users could read it.
int EncodePassword() {
    QString password;
    if (!platform::ReadSecretLine(QStringLiteral("Password: "), password) || password.isEmpty()) {
        std::fprintf(stderr, "tavl-mirn-handler: no password on standard input\n");
        return ExitStartUpFailed;
    }
    std::printf("%s\n", qPrintable(Encrypt(password)));
    return ExitOk;
}

int Fail(const QString& text) {
    std::fprintf(stderr, "tavl-mirn-handler: %s\n", qPrintable(text));
    return ExitStartUpFailed;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine cmd;
    if (const std::optional<int> status = ParseCommandLine(argc, argv, cmd))
        return *status;
    if (cmd.EncodePassword)
        return EncodePassword();
    // A restarted handler inherits its output from the restarter, whose reader may be gone
    // long since: a log line written there must not end the program.
    platform::IgnoreBrokenPipes();
    // Qt's messages of the start wait for the window's error log.
    const TQtMessageLog qtMessages;
    ChooseOffscreenWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavl-mirn-handler"));
    QCoreApplication::setApplicationVersion(platform::BuildVersion());

    const QString programDir = cmd.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : QDir(cmd.ProgramDir).absolutePath();
    if (!QFileInfo(programDir).isDir())
        return Fail(QStringLiteral("program folder %1 does not exist").arg(programDir));
    const QString exeDir = programDir + QLatin1Char('/');

    QtUserInterface ui;
    const platform::ScopedUserInterface uiScope(ui);

    // Without its session folder the handler could neither find a running copy nor take the
    // family's messages: two copies might then download at once.
    QString error;
    if (!platform::DefaultBus().Ready(error))
        return Fail(error);
    // The application's window is on the bus before anything announces it to the family.
    TApplicationWindow appWindow(platform::DefaultBus());
    if (!appWindow.Open(error))
        std::fprintf(stderr, "The application cannot take messages of the family: %s\n",
                     qPrintable(error));

    // A folder that is not an installation is left as it is.
    if (!CheckMainIniFile(exeDir))
        return ExitStartUpFailed;
    // The start-up blocks, in the order the family's programs run them.
    try {
        InitResourceStrings(exeDir);
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
    RegisterDataSetMessages();
    RegisterShareMemoryMessage();
    GlobalSettingsStartUp(exeDir, QCoreApplication::arguments());
    if (TerminateRequested)
        return ExitStartUpFailed; // the reason has been shown (and written to standard error)

    // Owned by the application object, as the data module's tables must be.
    auto* dataModule = new TJexDb_Dm(&app);
    TJEXCallHandlerMainForm mainForm(*dataModule, platform::DefaultBus());
    if (QuitSystem) {
        // Another copy runs and has been brought to the front: two copies must never
        // download at the same time, so this one ends.
        mainForm.FPgmWillEndAsExpected = true;
        mainForm.LogAllMsg(QStringLiteral(
            "Another copy of the MIRN WEB Handler is running: it was brought to the front, this "
            "copy ends"));
        return ExitOk;
    }

    mainForm.SetEndOnCriticalError(IsUnattended());
    // Under systemd the restarter would be ended with the service: systemd restarts us.
    mainForm.SetRestartBySupervisor(platform::ServiceManager().Supervised());
    platform::SessionEndSignals sessionEnd;
    QObject::connect(&sessionEnd, &platform::SessionEndSignals::SessionEnding, &mainForm,
                     &TJEXCallHandlerMainForm::SessionEnd);
    mainForm.show();
    const int status = app.exec();
    if (mainForm.ExitStatus() != ExitOk)
        return mainForm.ExitStatus();
    return mainForm.RestartedBySupervisor() ? ExitRestartBySupervisor : status;
}
