// A window's listening socket: taking connections and reading message lines.
#include "buslistener.h"

#include "messages.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype MaxLineLength = 128; // three 64-bit decimals and two blanks fit easily
// Descriptors kept open on /dev/null, given back when the process has no other
// left.
constexpr size_t ReserveSize = 2;
// A wake takes at most this many connections or reads, so a flood cannot hold
// the loop.
constexpr int MaxAcceptsPerWake = 16;
constexpr int MaxReadsPerWake = 16;
// After a failure that dropping a connection cannot cure (no memory, ...).
constexpr int AcceptPauseMs = 250;

bool ParseMessageLine(const QByteArray& line, TMsg& msg) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 3)
        return false;
    bool okMsg = false, okW = false, okL = false;
    const qint64 number = parts[0].toLongLong(&okMsg);
    msg.WParam = parts[1].toLongLong(&okW);
    msg.LParam = parts[2].toLongLong(&okL);
    if (!okMsg || !okW || !okL || number < 0 || number > 0xFFFFFFFFLL)
        return false;
    msg.Msg = static_cast<quint32>(number);
    return true;
}

int AcceptOne(int listenFd) {
    return ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

// Errors of one connection that went before it was taken: nothing is wrong with
// the listener.
bool IsConnectionError(int err) {
    return err == EINTR || err == ECONNABORTED || err == EPROTO;
}

} // namespace

struct BusListener::Connection {
    int Fd = -1;
    bool Heard = false; // a message came: the connection is no longer silent
    QByteArray Pending;
    std::unique_ptr<QSocketNotifier> Notifier;
    std::unique_ptr<QTimer> Idle;
};

BusListener::BusListener(QObject* receiver, ReportFn report)
    : FReceiver(receiver), FReport(std::move(report)) {
    FResume.setSingleShot(true);
    QObject::connect(&FResume, &QTimer::timeout, &FResume, [this] {
        RefillReserve();
        if (FNotifier)
            FNotifier->setEnabled(true);
    });
}

BusListener::~BusListener() {
    Close();
}

bool BusListener::Listen(const QString& path, QString& error) {
    Close();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (static_cast<size_t>(name.size()) >= sizeof(addr.sun_path)) {
        error = QStringLiteral("socket path too long");
        return false;
    }
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    FFd = fd;
    FFailing = false;
    FNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [this] { AcceptPending(); });
    RefillReserve();
    return true;
}

void BusListener::Close() {
    FResume.stop();
    FNotifier.reset();
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    for (auto& connection : FConnections)
        ::close(connection->Fd);
    FConnections.clear();
    ReleaseReserve();
}

// ---- Taking connections
// ----------------------------------------------------------------------

void BusListener::AcceptPending() {
    for (int i = 0; i < MaxAcceptsPerWake && FFd >= 0; ++i) {
        const int fd = AcceptOne(FFd);
        if (fd >= 0) {
            Take(fd, false);
            if (FFailing && HasHeadroom())
                ReportRecovery();
            continue;
        }
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK)
            return;
        if (IsConnectionError(err))
            continue;
        ReportFailure(err);
        if ((err == EMFILE || err == ENFILE) && AcceptWithReserve())
            continue;
        PauseAccepting();
        return;
    }
}

// At the descriptor limit: the reserve makes room to take the waiting
// connection, so that it is read rather than left waiting (the listener would
// wake for it again and again).
bool BusListener::AcceptWithReserve() {
    if (FReserve.empty())
        return false;
    ReleaseReserve();
    const int fd = AcceptOne(FFd);
    const int err = errno;
    if (fd >= 0)
        Take(fd, true);
    RefillReserve();
    return fd >= 0 || err == EAGAIN || err == EWOULDBLOCK || IsConnectionError(err);
}

void BusListener::PauseAccepting() {
    if (FNotifier)
        FNotifier->setEnabled(false);
    FResume.start(AcceptPauseMs);
}

void BusListener::ReportFailure(int err) {
    if (FFailing)
        return;
    FFailing = true;
    const QString text = QStringLiteral("Message bus: a connection cannot be taken (%1); "
                                        "connections are dropped until they can be taken again")
                             .arg(QString::fromLocal8Bit(std::strerror(err)));
    // Written from the event loop, not from inside the accepting, with the
    // reserve given back for the time of the writing: the log itself needs a
    // descriptor.
    QTimer::singleShot(0, &FResume, [this, text] {
        // The report may end the window, and may let the event loop run: no
        // connection is taken meanwhile, the reserve is the log's.
        const QPointer<QTimer> alive(&FResume);
        const bool accepting = FNotifier && FNotifier->isEnabled();
        if (accepting)
            FNotifier->setEnabled(false);
        ReleaseReserve();
        if (FReport)
            FReport(text, true);
        if (!alive)
            return;
        RefillReserve();
        if (accepting && FNotifier && !FResume.isActive())
            FNotifier->setEnabled(true);
    });
}

void BusListener::ReportRecovery() {
    if (!FFailing)
        return;
    FFailing = false;
    QTimer::singleShot(0, &FResume, [this] {
        if (FReport)
            FReport(QStringLiteral("Message bus: connections are taken again"), false);
    });
}

// A connection beyond the limit, or one taken with the reserve, pushes out the
// oldest silent connection (the oldest of all when every one has spoken); with
// none to push out, one taken with the reserve is read once and closed.
void BusListener::Take(int fd, bool withReserve) {
    const bool full = static_cast<int>(FConnections.size()) >= MaxConnections;
    const bool pushedOut = (withReserve || full) && PushOutOne();
    auto connection = std::make_unique<Connection>();
    Connection* const c = connection.get();
    c->Fd = fd;
    c->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(c->Notifier.get(), &QSocketNotifier::activated, c->Notifier.get(),
                     [this, c] { ReadFrom(c); });
    c->Idle = std::make_unique<QTimer>();
    c->Idle->setSingleShot(true);
    QObject::connect(c->Idle.get(), &QTimer::timeout, c->Idle.get(), [this, c] { Drop(c); });
    c->Idle->start(FIdleTimeoutMs);
    FConnections.push_back(std::move(connection));
    if (withReserve && !pushedOut) {
        ReadFrom(c);
        if (!FConnections.empty() && FConnections.back().get() == c)
            Drop(c);
    }
}

bool BusListener::PushOutOne() {
    if (FConnections.empty())
        return false;
    for (auto& connection : FConnections) {
        if (!connection->Heard) {
            Drop(connection.get());
            return true;
        }
    }
    Drop(FConnections.front().get());
    return true;
}

// ---- Reading
// ---------------------------------------------------------------------------------

void BusListener::ReadFrom(Connection* c) {
    char buffer[512];
    for (int i = 0; i < MaxReadsPerWake; ++i) {
        const ssize_t n = ::read(c->Fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) { // the sender is done, or the connection failed
            Drop(c);
            return;
        }
        c->Pending.append(buffer, n);
        if (!TakeLines(c)) { // a sender that sends a line too long is cut off
            Drop(c);
            return;
        }
    }
}

// Queues every whole line of the connection as a message; false when a line is
// too long.
bool BusListener::TakeLines(Connection* c) {
    for (;;) {
        const qsizetype end = c->Pending.indexOf('\n');
        if (end < 0)
            return c->Pending.size() <= MaxLineLength;
        if (end > MaxLineLength)
            return false;
        const QByteArray line = c->Pending.left(end);
        c->Pending.remove(0, end + 1);
        TMsg msg;
        if (ParseMessageLine(line, msg)) {
            PostMessage(FReceiver, msg.Msg, msg.WParam, msg.LParam);
            c->Heard = true;
            c->Idle->start(FIdleTimeoutMs);
        }
    }
}

// Closes the connection. It may be called from the connection's own notifier or
// timer, so those are deleted from the event loop.
void BusListener::Drop(Connection* c) {
    for (auto it = FConnections.begin(); it != FConnections.end(); ++it) {
        if (it->get() != c)
            continue;
        c->Notifier->setEnabled(false);
        c->Idle->stop();
        c->Notifier.release()->deleteLater();
        c->Idle.release()->deleteLater();
        ::close(c->Fd);
        FConnections.erase(it);
        return;
    }
}

// ---- The reserve
// -----------------------------------------------------------------------------

void BusListener::ReleaseReserve() {
    for (const int fd : FReserve)
        ::close(fd);
    FReserve.clear();
}

// Room for as many more descriptors as the reserve holds: taking connections
// works again, not just for the one that a closed connection made room for.
bool BusListener::HasHeadroom() const {
    std::vector<int> probes;
    while (probes.size() < ReserveSize) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        probes.push_back(fd);
    }
    const bool room = probes.size() == ReserveSize;
    for (const int fd : probes)
        ::close(fd);
    return room;
}

void BusListener::RefillReserve() {
    while (FReserve.size() < ReserveSize) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        FReserve.push_back(fd);
    }
}

} // namespace platform
