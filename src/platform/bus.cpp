// The window-message bus over Unix sockets in the session folder.
#include "bus.h"

#include "ascii.h"
#include "buslistener.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Registered message ids lie in this range: RegisterMessage hands out the next id above the
// highest found in the atoms file, so the first name registered in an empty file gets 0xC000.
constexpr quint32 FirstRegisteredMessage = 0xC000;
constexpr quint32 LastRegisteredMessage = 0xFFFF;
constexpr int SendTimeoutSecs = 2;

// Reads errno at the moment of the call, so it must run before anything else can change errno.
QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A window's files are named by its handle: handle 655361 gives "<folder>/655361.sock" here and
// "<folder>/655361.win" below, and HandlesWithSuffix turns such names back into handles.
QString SocketPath(const QString& folder, qint64 handle) {
    return folder + QStringLiteral("/%1.sock").arg(handle);
}

QString WinPath(const QString& folder, qint64 handle) {
    return folder + QStringLiteral("/%1.win").arg(handle);
}

// A file descriptor that closes itself.
class Fd {
public:
    // Owns one descriptor; a negative value means none, so an Fd made from a failed open closes
    // nothing, and it cannot be copied, so the descriptor is closed once.
    explicit Fd(int fd) : FFd(fd) {}
    ~Fd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

private:
    int FFd;
};

// Refused means a socket file exists but nobody listens on it (Broadcast treats that as a dead
// window); Missing means there is no socket file at all.
enum class TConnectResult { Connected, Refused, Missing, Failed };

// Connects to a window's socket; on success the descriptor is returned through fd.
TConnectResult ConnectTo(const QString& socketPath, int& fd, QString& error) {
    // Set first so that the caller sees no descriptor on every failure path.
    fd = -1;
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, which the zero-initialised addr supplies; hence
    // the >= test.
    if (static_cast<size_t>(path.size()) >= sizeof(addr.sun_path)) {
        error = QStringLiteral("socket path too long: %1").arg(socketPath);
        return TConnectResult::Failed;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = QStringLiteral("cannot create a socket: %1").arg(ErrnoText());
        return TConnectResult::Failed;
    }
    // A receiver whose queue of connections is full must not hang the sender.
    timeval timeout{SendTimeoutSecs, 0};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is copied before close, which may overwrite it, and is then used both for the text
        // and for picking the result.
        const int err = errno;
        ::close(s);
        error = QStringLiteral("cannot connect to %1: %2")
                    .arg(socketPath, QString::fromLocal8Bit(std::strerror(err)));
        if (err == ECONNREFUSED)
            return TConnectResult::Refused;
        if (err == ENOENT)
            return TConnectResult::Missing;
        return TConnectResult::Failed;
    }
    fd = s;
    return TConnectResult::Connected;
}

// send may write only part of the data, so it loops; EINTR retries, and MSG_NOSIGNAL makes a peer
// that has gone give an error instead of raising SIGPIPE.
bool WriteAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done,
                                 static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Msg 49152, WParam 1 and LParam -5 give "49152 1 -5\n", the three blank-separated numbers that
// the listener parses back into a message.
QByteArray MessageLine(const TMsg& msg) {
    return QByteArray::number(msg.Msg) + ' ' + QByteArray::number(msg.WParam) + ' ' +
           QByteArray::number(msg.LParam) + '\n';
}

// The handles that have a file with the suffix in the folder, in ascending order.
QList<qint64> HandlesWithSuffix(const QString& folder, const QString& suffix) {
    // Sockets are not regular files, hence the System filter. A name such as "42.sock" loses its
    // suffix and becomes 42; names that are not positive numbers, such as "atoms", are skipped.
    QList<qint64> handles;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + suffix},
                                                     QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 handle = name.chopped(suffix.size()).toLongLong(&ok);
        if (ok && handle > 0)
            handles.append(handle);
    }
    std::sort(handles.begin(), handles.end());
    return handles;
}

bool ReadWinFile(const QString& path, TBusWindowInfo& info) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n'));
    info.ClassName = lines.value(0);
    info.Caption = lines.value(1);
    return true;
}

// Failures are ignored, so removing files that are already gone does nothing.
void RemoveWindowFiles(const QString& folder, qint64 handle) {
    QFile::remove(SocketPath(folder, handle));
    QFile::remove(WinPath(folder, handle));
}

qint64 NextWindowHandle() {
    // The process id makes the handle unique on the machine, the counter within the process.
    static std::atomic<qint64> counter{0};
    // With process id 10, the first call gives (10 << 16) | 1 = 655361. Only the low 16 bits of
    // the counter are kept.
    return (static_cast<qint64>(::getpid()) << 16) | (++counter & 0xFFFF);
}

} // namespace

// An own folder overrides the runtime folder; the last fallback carries the user id so that each
// user gets a separate folder.
QString DefaultBusFolder() {
    const QString own = qEnvironmentVariable("VYX_BUS_DIR");
    if (!own.isEmpty())
        return own;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/vyx-bus");
    return QStringLiteral("/tmp/vyx-bus-%1").arg(::getuid());
}

bool EnsureBusFolder(const QString& folder, QString& error) {
    if (folder.isEmpty()) {
        error = QStringLiteral("the bus folder has no name");
        return false;
    }
    const QByteArray path = QFile::encodeName(folder);
    // An existing path is accepted here and judged below. lstat is used instead of stat so that a
    // symbolic link is seen as a link and refused by the S_ISDIR test.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot create the bus folder %1: %2").arg(folder, ErrnoText());
        return false;
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        error = QStringLiteral("cannot examine the bus folder %1: %2").arg(folder, ErrnoText());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = QStringLiteral("the bus folder %1 is not a folder (a link or a file is refused)")
                    .arg(folder);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        error = QStringLiteral("the bus folder %1 belongs to another user (uid %2); refused")
                    .arg(folder)
                    .arg(st.st_uid);
        return false;
    }
    // Any group or other permission bit refuses the folder; the mode is shown as four octal
    // digits, for example 0755.
    if ((st.st_mode & 077) != 0) {
        error = QStringLiteral("the bus folder %1 may be used by others (mode %2); refused: it "
                               "must be mode 0700")
                    .arg(folder)
                    .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

MessageBus::MessageBus(QString folder) : FFolder(std::move(folder)) {}

bool MessageBus::Ready(QString& error) {
    // Only success is remembered: after a failure, every later call checks again.
    if (!FChecked)
        FChecked = EnsureBusFolder(FFolder, error);
    return FChecked;
}

quint32 MessageBus::RegisterMessage(const QString& name, QString& error) {
    if (!Ready(error))
        return 0;
    // The atoms file holds one "id name" line per message, so a name may not contain a line break.
    if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
        error = QStringLiteral("a message name must be one non-empty line");
        return 0;
    }
    const QString atomsPath = FFolder + QStringLiteral("/atoms");
    // The exclusive flock makes processes that register at the same time take turns. It lasts
    // until fd closes at return, after atoms, which leaves the handle open.
    const Fd fd(
        ::open(QFile::encodeName(atomsPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX) != 0) {
        error = QStringLiteral("cannot use %1: %2").arg(atomsPath, ErrnoText());
        return 0;
    }
    QFile atoms;
    if (!atoms.open(fd.Get(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        error = QStringLiteral("cannot read %1").arg(atomsPath);
        return 0;
    }
    // Example: a file holding "49152 A" and "49153 B" returns 49153 for "b" and adds "49154 c" for
    // "c". Lines that are not a number followed by a blank and a name are skipped.
    quint32 last = FirstRegisteredMessage - 1;
    const QList<QByteArray> lines = atoms.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            continue;
        bool ok = false;
        const quint32 id = line.left(blank).toUInt(&ok);
        if (!ok)
            continue;
        if (AsciiEqualsIgnoreCase(QString::fromUtf8(line.mid(blank + 1)), name))
            return id;
        last = std::max(last, id);
    }
    if (last >= LastRegisteredMessage) {
        error = QStringLiteral("no message ids are left in %1").arg(atomsPath);
        return 0;
    }
    const quint32 id = last + 1;
    // readAll already left the position at the end; seeking there makes sure the new line is
    // appended.
    atoms.seek(atoms.size());
    if (atoms.write(QByteArray::number(id) + ' ' + name.toUtf8() + '\n') < 0 || !atoms.flush()) {
        error = QStringLiteral("cannot write %1").arg(atomsPath);
        return 0;
    }
    return id; // the lock goes with the descriptor
}

bool MessageBus::Post(qint64 handle, const TMsg& msg, QString& error) {
    if (!Ready(error))
        return false;
    int raw = -1;
    // Each post uses its own connection, closed by fd once the line is written; any result other
    // than Connected is a failure.
    if (ConnectTo(SocketPath(FFolder, handle), raw, error) != TConnectResult::Connected)
        return false;
    const Fd fd(raw);
    if (!WriteAll(fd.Get(), MessageLine(msg))) {
        error = QStringLiteral("cannot send to window %1: %2").arg(handle).arg(ErrnoText());
        return false;
    }
    return true;
}

int MessageBus::Broadcast(const TMsg& msg) {
    QString error;
    if (!Ready(error))
        return 0;
    int reached = 0;
    // Connection errors are not reported. Refused sockets lose their files, Missing or Failed ones
    // are skipped, and only windows whose write fully succeeded are counted.
    for (const qint64 handle : HandlesWithSuffix(FFolder, QStringLiteral(".sock"))) {
        int raw = -1;
        const TConnectResult result = ConnectTo(SocketPath(FFolder, handle), raw, error);
        if (result == TConnectResult::Refused) {
            RemoveWindowFiles(FFolder, handle); // nobody listens: the window died
            continue;
        }
        if (result != TConnectResult::Connected)
            continue;
        const Fd fd(raw);
        if (WriteAll(fd.Get(), MessageLine(msg)))
            ++reached;
    }
    return reached;
}

qint64 MessageBus::FindWindow(const QString& className, const QString& caption) {
    QString error;
    if (!Ready(error))
        return 0;
    for (const TBusWindowInfo& info : ListWindows()) {
        if (!AsciiEqualsIgnoreCase(info.ClassName, className) ||
            !AsciiEqualsIgnoreCase(info.Caption, caption))
            continue;
        int raw = -1;
        // Connecting only tests that someone listens; fd closes the test connection on return. A
        // window that refuses is skipped here, not removed.
        if (ConnectTo(SocketPath(FFolder, info.Handle), raw, error) == TConnectResult::Connected) {
            const Fd fd(raw);
            return info.Handle;
        }
    }
    return 0;
}

QList<TBusWindowInfo> MessageBus::ListWindows() {
    QList<TBusWindowInfo> windows;
    QString error;
    if (!Ready(error))
        return windows;
    for (const qint64 handle : HandlesWithSuffix(FFolder, QStringLiteral(".win"))) {
        TBusWindowInfo info;
        info.Handle = handle;
        if (ReadWinFile(WinPath(FFolder, handle), info))
            windows.append(info);
    }
    return windows;
}

MessageBus& DefaultBus() {
    // Built on first call from the folder the environment names at that moment; later changes to
    // the environment do not move it.
    static MessageBus bus(DefaultBusFolder());
    return bus;
}

// ---------------------------------------------------------------------------------------------

struct BusWindow::Impl {
    explicit Impl(QObject* receiver, BusListener::ReportFn report)
        : Listener(receiver, std::move(report)) {}
    BusListener Listener;
};

// The idle timeout is kept here so that a value set before Open reaches the listener Open creates.
BusWindow::BusWindow(MessageBus& bus, QString className, QObject* receiver)
    : FBus(bus), FClassName(std::move(className)), FReceiver(receiver),
      FIdleTimeoutMs(BusListener::DefaultIdleTimeoutMs) {}

BusWindow::~BusWindow() {
    Close();
}

bool BusWindow::IsOpen() const {
    return FImpl && FImpl->Listener.IsListening();
}

void BusWindow::SetReport(std::function<void(const QString&, bool)> report) {
    FReport = std::move(report);
}

void BusWindow::SetIdleTimeout(int ms) {
    FIdleTimeoutMs = ms;
    // Applied at once to a running listener, and kept for the next Open.
    if (FImpl)
        FImpl->Listener.SetIdleTimeout(ms);
}

bool BusWindow::Open(const QString& caption, QString& error) {
    // An open window only changes its caption.
    if (IsOpen())
        return SetCaption(caption, error);
    if (!FBus.Ready(error))
        return false;
    const qint64 handle = NextWindowHandle();
    const QString folder = FBus.Folder();
    // Files of a dead process that had our process id are stale.
    RemoveWindowFiles(folder, handle);

    // Reports go through the window's current report, or to standard error without one.
    auto impl = std::make_unique<Impl>(FReceiver, [this](const QString& text, bool failure) {
        // FReport is read at each call, so a report set after Open still takes effect.
        if (FReport)
            FReport(text, failure);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    impl->Listener.SetIdleTimeout(FIdleTimeoutMs);
    if (!impl->Listener.Listen(SocketPath(folder, handle), error)) {
        error = QStringLiteral("cannot listen on %1: %2").arg(SocketPath(folder, handle), error);
        return false;
    }
    // Handle and listener are stored only after Listen succeeds, so a failure leaves the window
    // closed. SetCaption needs IsOpen to be true to write the .win file, hence this order; if it
    // fails, Close removes the socket file again.
    FHandle = handle;
    FImpl = std::move(impl);
    if (!SetCaption(caption, error)) {
        Close();
        return false;
    }
    return true;
}

void BusWindow::Close() {
    if (!FImpl)
        return;
    // The listener stops first so that no connection arrives while the files are being removed.
    FImpl->Listener.Close();
    RemoveWindowFiles(FBus.Folder(), FHandle);
    FImpl.reset();
    FHandle = 0;
}

bool BusWindow::SetCaption(const QString& caption, QString& error) {
    // Stored even while closed; the .win file is written only while open.
    FCaption = caption;
    if (!IsOpen())
        return true;
    QString line = caption;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // QSaveFile writes a temporary file and renames it on commit, so readers see either the old
    // file or the new one, whole.
    QSaveFile win(WinPath(FBus.Folder(), FHandle));
    if (!win.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(win.fileName(), win.errorString());
        return false;
    }
    win.write(FClassName.toUtf8() + '\n' + line.toUtf8() + '\n');
    if (!win.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(win.fileName(), win.errorString());
        return false;
    }
    return true;
}

} // namespace platform
