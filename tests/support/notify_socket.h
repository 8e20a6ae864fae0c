// A service manager's notify socket for tests: receives what a supervised program reports.
#pragma once

#include "temp_folder.h"

#include <QByteArray>
#include <QString>

// A Unix datagram socket bound in a temporary folder (or in the abstract namespace), as
// systemd offers one through NOTIFY_SOCKET.
class NotifySocket {
public:
    enum class Kind { Path, Abstract };
    explicit NotifySocket(Kind kind = Kind::Path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Bound() const { return FFd >= 0; }
    // The value for NOTIFY_SOCKET ("@name" for the abstract namespace).
    QString Address() const { return FAddress; }
    // The next message; empty when none came within the time.
    QByteArray Receive(int timeoutMs);

private:
    TempFolder FFolder;
    QString FAddress;
    int FFd = -1;
};
