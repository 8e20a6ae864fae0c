// Starting processes with posix_spawn and the facts about running processes.
#include "process.h"

#include "bus.h"
#include "cmdline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

IProcesses* GCurrentProcesses = nullptr;

// Windows error codes of a failed start.
constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorNotEnoughMemory = 8;
constexpr int ErrorBadFormat = 11;
constexpr int ErrorGenFailure = 31;
constexpr int ErrorFilenameExcedRange = 206;

// The start-up settings of a new process, freed on every path.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&FActions);
        ::posix_spawnattr_init(&FAttributes);
        // Only standard input, output and error go over, as no handles are inherited on
        // Windows; a lock or socket of the starter must not outlive it in the new program.
        ::posix_spawn_file_actions_addclosefrom_np(&FActions, 3);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&FAttributes, &none);
        ::posix_spawnattr_setsigdefault(&FAttributes, &all);
        ::posix_spawnattr_setflags(&FAttributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        ::posix_spawnattr_destroy(&FAttributes);
        ::posix_spawn_file_actions_destroy(&FActions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &FActions; }
    const posix_spawnattr_t* Attributes() const { return &FAttributes; }

private:
    posix_spawn_file_actions_t FActions;
    posix_spawnattr_t FAttributes;
};

// The texts of an argument vector and the pointers to them, ending with a null pointer.
class ArgumentVector {
public:
    explicit ArgumentVector(const QStringList& arguments) {
        for (const QString& argument : arguments)
            FTexts.push_back(argument.toLocal8Bit());
        for (QByteArray& text : FTexts)
            FPointers.push_back(text.data());
        FPointers.push_back(nullptr);
    }
    char* const* Get() { return FPointers.data(); }

private:
    std::vector<QByteArray> FTexts;
    std::vector<char*> FPointers;
};

// Collects the exit status of a started process when it ends, so it never stays a zombie
// while the starter runs on (Windows has no zombies).
void CollectWhenEnded(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the ended process stays a zombie until the starter ends.
    }
}

QString ProcFile(qint64 processId, const char* name) {
    return QStringLiteral("/proc/%1/%2").arg(processId).arg(QLatin1String(name));
}

QByteArray ReadProcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // /proc files report no size: read until the end
}

// The state letter of /proc/<pid>/stat: it follows the command name in parentheses, which
// may itself hold parentheses.
char ProcessState(const QByteArray& stat) {
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return '\0';
    return stat[close + 2];
}

} // namespace

int WindowsStartErrorCode(int error, const QString& program) {
    const QFileInfo info(program);
    switch (error) {
    case ENOENT:
        if (program.contains(QLatin1Char('/')) && !info.absoluteDir().exists())
            return ErrorPathNotFound;
        return ErrorFileNotFound;
    case ENOTDIR:
        return ErrorPathNotFound;
    case ENOEXEC:
    case ELIBBAD:
        return ErrorBadFormat;
    case EACCES:
        // A file without the right to run it is not a program; a folder, or a folder of the
        // path that may not be searched, is an access problem.
        return info.isFile() ? ErrorBadFormat : ErrorAccessDenied;
    case EISDIR:
    case EPERM:
        return ErrorAccessDenied;
    case ENOMEM:
    case EAGAIN:
        return ErrorNotEnoughMemory;
    case ENAMETOOLONG:
        return ErrorFilenameExcedRange;
    default:
        return ErrorGenFailure;
    }
}

TProcessStart LinuxProcesses::Start(const QString& program, const QStringList& arguments) {
    const SpawnSettings settings;
    ArgumentVector argv(arguments.isEmpty() ? QStringList{program} : arguments);
    const QByteArray path = QFile::encodeName(program);
    pid_t pid = 0;
    // A name without "/" is looked up in PATH, as Windows searches its program folders.
    const int rc = program.contains(QLatin1Char('/'))
                       ? ::posix_spawn(&pid, path.constData(), settings.Actions(),
                                       settings.Attributes(), argv.Get(), environ)
                       : ::posix_spawnp(&pid, path.constData(), settings.Actions(),
                                        settings.Attributes(), argv.Get(), environ);
    if (rc != 0)
        return {false, 0, WindowsStartErrorCode(rc, program), rc};
    CollectWhenEnded(pid);
    return {true, pid, 0};
}

QString LinuxProcesses::ThisExecutablePath() const {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QStringList LinuxProcesses::ThisArguments() const {
    QByteArray text = ReadProcFile(QStringLiteral("/proc/self/cmdline"));
    if (text.endsWith('\0'))
        text.chop(1); // every argument ends with a NUL, the last one too
    QStringList arguments;
    if (text.isEmpty())
        return arguments;
    for (const QByteArray& argument : text.split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    return arguments;
}

qint64 LinuxProcesses::ParentProcessId() const {
    return ::getppid();
}

QString LinuxProcesses::ExecutableOf(qint64 processId) const {
    QString target = QFile::symLinkTarget(ProcFile(processId, "exe"));
    // A program file replaced while it runs (an update) still names the same program.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

bool LinuxProcesses::HasEnded(qint64 processId) const {
    if (processId <= 0)
        return true;
    const char state = ProcessState(ReadProcFile(ProcFile(processId, "stat")));
    return state == '\0' || state == 'Z' || state == 'X';
}

IProcesses& Processes() {
    static LinuxProcesses linuxProcesses;
    return GCurrentProcesses ? *GCurrentProcesses : linuxProcesses;
}

ScopedProcesses::ScopedProcesses(IProcesses& processes)
    : ScopedOverride(GCurrentProcesses, processes) {}

bool IsProgramFile(const QString& program) {
    if (program.isEmpty())
        return false;
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isFile();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

TProcessStart StartCommandLine(const QString& commandLine) {
    const TProgramAndArguments line = ResolveCommandLine(commandLine, IsProgramFile);
    if (line.Program.isEmpty())
        return {false, 0, ErrorFileNotFound};
    return Processes().Start(line.Program, line.Arguments);
}

void IgnoreBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

qint64 BusWindowProcessId(const MessageBus& bus, qint64 handle) {
    const QByteArray path =
        QFile::encodeName(bus.Folder() + QStringLiteral("/%1.sock").arg(handle));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return 0;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 0;
    // A window whose queue of connections is full must not hang the caller.
    timeval timeout{2, 0};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    qint64 processId = 0;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        processId = credentials.pid;
    ::close(s);
    return processId;
}

} // namespace platform
