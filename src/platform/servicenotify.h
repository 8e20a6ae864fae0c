// Telling a service manager (systemd) what the handler does, through its notify socket.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The notify protocol: one datagram of "KEY=value" lines to the Unix socket that
// $NOTIFY_SOCKET names (a path, or "@name" for the abstract namespace). Without that
// variable the handler is not supervised and every call does nothing.
class ServiceNotifier {
public:
    // Reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID from the environment.
    ServiceNotifier();
    // For tests: a given socket address and whether the watchdog is on.
    ServiceNotifier(const QString& socketAddress, bool watchdog);

    // A service manager supervises this process: it restarts the handler itself.
    bool Supervised() const { return !FAddress.isEmpty(); }
    // The service manager expects keep-alive pings.
    bool WatchdogEnabled() const { return FWatchdog; }

    // Start-up is over: the first pass begins.
    bool Ready();
    // A line that `systemctl status` shows.
    bool Status(const QString& text);
    // The handler is alive (sent only when the watchdog is on).
    bool Watchdog();
    // The handler is ending on its own; the status line says why.
    bool Stopping(const QString& text);

    // Sends one message; false when there is no socket or the send failed.
    bool Send(const QByteArray& message);

private:
    QByteArray FAddress;
    bool FWatchdog = false;
};

// The notifier of this process, made from its environment at first use.
ServiceNotifier& ServiceManager();

} // namespace platform
