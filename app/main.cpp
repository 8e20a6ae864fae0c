#include "config/JexGLB.h"
#include "config/JexPVAR.h"
#include "config/zInter.h"
#include "data/JexDb_.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "shell/AppWindow.h"
#include "shell/JexCaMn.h"
#include "shell/qtui.h"
#include "util/othrtns.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <exception>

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
    "  -platform offscreen  run without a display (chosen by itself when there is none)\n"
    "  --encode-password  read a password from standard input and print the form to store\n"
    "                     as the \"pwd\" key of section [User] in TAVL.INI\n"
    "  --help             print this text and exit\n"
    "  --version          print the version and exit\n";

struct TCommandLine {
    QString ProgramDir;
    bool ShowHelp = false;
    bool ShowVersion = false;
    bool EncodePassword = false;
    QString Error;
};

// Read before the application object exists, so --help and --version work without a
// display. "/CHAINED", "/BRNID<n>" and Qt's own options are read where they are used.
TCommandLine ParseCommandLine(int argc, char** argv) {
    TCommandLine result;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.ShowHelp = true;
        } else if (arg == QLatin1String("--version")) {
            result.ShowVersion = true;
        } else if (arg == QLatin1String("--encode-password")) {
            result.EncodePassword = true;
        } else if (arg == QLatin1String("--program-dir")) {
            if (i + 1 >= argc) {
                result.Error = QStringLiteral("--program-dir needs a folder");
                return result;
            }
            result.ProgramDir = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.startsWith(QLatin1String("--program-dir="))) {
            result.ProgramDir = arg.mid(14);
        }
    }
    return result;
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
        return 2;
    }
    std::printf("%s\n", qPrintable(Encrypt(password)));
    return 0;
}

int Fail(const QString& text) {
    std::fprintf(stderr, "tavl-mirn-handler: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const TCommandLine cmd = ParseCommandLine(argc, argv);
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
    if (cmd.EncodePassword)
        return EncodePassword();
    // A restarted handler inherits its output from the restarter, whose reader may be gone
    // long since: a log line written there must not end the program.
    platform::IgnoreBrokenPipes();
    ChooseOffscreenWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavl-mirn-handler"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVL_VERSION));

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
        return 1; // the reason has been shown (and written to standard error)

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
        return 0;
    }

    platform::SessionEndSignals sessionEnd;
    QObject::connect(&sessionEnd, &platform::SessionEndSignals::SessionEnding, &mainForm,
                     &TJEXCallHandlerMainForm::SessionEnd);
    mainForm.show();
    return app.exec();
}
