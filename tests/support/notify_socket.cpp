// The test side of the notify protocol: a bound datagram socket that is read with a time-out.
#include "notify_socket.h"

#include <QUuid>

#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(Kind kind) {
    // The abstract address begins with "@", and the byte copied for it is then set to NUL, which
    // Linux reads as an abstract-namespace name; the unique id gives each socket its own name.
    FAddress = kind == Kind::Path
                   ? FFolder.FilePath(QStringLiteral("notify"))
                   : QStringLiteral("@tavl-notify-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray name = FAddress.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that does not fit leaves FFd at -1, so Bound() is false and Receive returns nothing.
    if (name.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    if (kind == Kind::Abstract)
        address.sun_path[0] = '\0';
    FFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The length counts the name's bytes with no terminator, as an abstract name needs, since
    // every byte of it is part of the name.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(name.size()));
    if (FFd >= 0 && bind(FFd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(FFd);
        FFd = -1;
    }
}

NotifySocket::~NotifySocket() {
    if (FFd >= 0)
        close(FFd);
}

QByteArray NotifySocket::Receive(int timeoutMs) {
    if (FFd < 0)
        return {};
    pollfd pfd{FFd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0)
        return {};
    char buffer[4096];
    // A datagram longer than the buffer comes back cut to 4096 bytes.
    const ssize_t size = recv(FFd, buffer, sizeof(buffer), 0);
    return size > 0 ? QByteArray(buffer, size) : QByteArray();
}
