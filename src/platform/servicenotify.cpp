// The notify protocol of systemd spoken over a Unix datagram socket.
#include "servicenotify.h"

#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A status line is one line: a line break would start another key.
QByteArray OneLine(const QString& text) {
    // Carriage returns and line feeds become spaces before trimming: "disk\nfull\r" is sent as
    // "disk full".
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed().toUtf8();
}

bool WatchdogFromEnvironment() {
    bool ok = false;
    const qulonglong usec = qEnvironmentVariable("WATCHDOG_USEC").toULongLong(&ok);
    // A missing, non-numeric or zero WATCHDOG_USEC leaves the watchdog off.
    if (!ok || usec == 0)
        return false;
    // A watchdog meant for another process of the service (WATCHDOG_PID names it).
    const QString pid = qEnvironmentVariable("WATCHDOG_PID");
    // Without WATCHDOG_PID the watchdog is this process's; a non-numeric value converts to 0 and
    // never matches.
    return pid.isEmpty() || pid.toLongLong() == static_cast<qint64>(getpid());
}

} // namespace

// The watchdog is off without a socket, since no ping could be delivered.
ServiceNotifier::ServiceNotifier()
    : FAddress(qgetenv("NOTIFY_SOCKET")),
      FWatchdog(!FAddress.isEmpty() && WatchdogFromEnvironment()) {}

ServiceNotifier::ServiceNotifier(const QString& socketAddress, bool watchdog)
    : FAddress(socketAddress.toLocal8Bit()), FWatchdog(watchdog && !FAddress.isEmpty()) {}

bool ServiceNotifier::Ready() {
    return Send("READY=1");
}

bool ServiceNotifier::Status(const QString& text) {
    return Send("STATUS=" + OneLine(text));
}

bool ServiceNotifier::Watchdog() {
    // With the watchdog off nothing is sent and the result is false.
    return FWatchdog && Send("WATCHDOG=1");
}

bool ServiceNotifier::Stopping(const QString& text) {
    return Send("STOPPING=1\nSTATUS=" + OneLine(text));
}

bool ServiceNotifier::Send(const QByteArray& message) {
    if (FAddress.isEmpty())
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An address that fills sun_path completely is refused.
    if (FAddress.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, FAddress.constData(), static_cast<size_t>(FAddress.size()));
    // "@notify" becomes a leading NUL followed by "notify".
    if (address.sun_path[0] == '@') // the abstract namespace
        address.sun_path[0] = '\0';
    // The length covers only the address bytes, with no trailing NUL, because every byte of an
    // abstract name counts: "/run/n" gives the sun_path offset plus 6.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                    static_cast<size_t>(FAddress.size()));
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = sendto(fd, message.constData(), static_cast<size_t>(message.size()),
                                MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), length);
    close(fd);
    // A failed send returns -1, and a partial one is shorter than the message; both give false.
    return sent == message.size();
}

ServiceNotifier& ServiceManager() {
    // Built once, from the environment at the first call.
    static ServiceNotifier notifier;
    return notifier;
}

} // namespace platform
