// The bus line reader through a real socket: whatever a sender writes, only whole lines within
// the limit become messages, each from a line of three numbers, in order, and nothing after a
// line that is too long.
#include "fuzz_support.h"

#include "platform/bus.h"

#include <QDeadlineTimer>
#include <QList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype LineLimit = 128;

struct TBusSide {
    TBusSide() : Bus(FuzzFolder() + QStringLiteral("bus")) {
        QString error;
        FuzzCheck(Bus.Ready(error), "no bus", error);
        Window = std::make_unique<platform::BusWindow>(Bus, QStringLiteral("TFuzz"), &Receiver);
        FuzzCheck(Window->Open(QStringLiteral("Fuzz"), error), "no window", error);
        QObject::connect(&Receiver, &platform::MessageReceiver::MessageReceived,
                         [this](const platform::TMsg& msg) { Got.append(msg); });
        Socket = FuzzFolder() + QStringLiteral("bus/%1.sock").arg(Window->Handle());
    }
    platform::MessageBus Bus;
    platform::MessageReceiver Receiver;
    std::unique_ptr<platform::BusWindow> Window;
    QString Socket;
    QList<platform::TMsg> Got;
};

TBusSide& Side() {
    FuzzApplication();
    static TBusSide side;
    return side;
}

// Writes everything, ends the sending side and waits until the listener has closed the
// connection: by then it has read every byte it is going to read.
void Send(const QString& path, const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, qPrintable(path), sizeof addr.sun_path - 1);
    FuzzCheck(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "no connect");
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        QCoreApplication::processEvents();
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break; // cut off
        sent += std::max<ssize_t>(n, 0);
    }
    ::shutdown(fd, SHUT_WR);
    QDeadlineTimer deadline(10000);
    char buffer[64];
    for (;;) {
        QCoreApplication::processEvents();
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        FuzzCheck(!deadline.hasExpired(), "the listener never closes the connection");
        ::usleep(200);
    }
    ::close(fd);
    QCoreApplication::processEvents();
}

// The lines that may become messages: the whole lines before the first one too long.
QList<QByteArray> Candidates(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0 || end - from > LineLimit)
            return lines;
        lines.append(bytes.mid(from, end - from));
        from = end + 1;
    }
}

bool Carries(const QByteArray& line, const platform::TMsg& msg) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    return parts.size() == 3 && parts[0].trimmed().toLongLong() == qint64(msg.Msg) &&
           parts[1].trimmed().toLongLong() == msg.WParam &&
           parts[2].trimmed().toLongLong() == msg.LParam;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBusSide& side = Side();
    side.Got.clear();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Send(side.Socket, bytes);
    const QList<QByteArray> lines = Candidates(bytes);
    qsizetype next = 0;
    for (const platform::TMsg& msg : side.Got) {
        while (next < lines.size() && !Carries(lines[next], msg))
            ++next;
        FuzzCheck(next < lines.size(), "a message that no whole line within the limit carries",
                  QStringLiteral("%1 %2 %3").arg(msg.Msg).arg(msg.WParam).arg(msg.LParam));
        ++next;
    }
    return 0;
}
