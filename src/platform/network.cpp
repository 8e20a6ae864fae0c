// The default route from /proc/net/route.
#include "network.h"

#include <QFile>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {
// The override that ScopedNetworkState installs; while it is null, NetworkState() answers with the
// Linux reader.
INetworkState* GCurrentNetworkState = nullptr;

constexpr unsigned RtfUp = 0x0001; // RTF_UP of the kernel's route flags

bool InterfaceIsUpNonLoopback(const QString& iface) {
    const QByteArray name = iface.toLocal8Bit();
    // ifr_name holds at most IFNAMSIZ bytes with its terminating NUL, so longer names are refused;
    // the zeroed request supplies that NUL after the copied bytes.
    if (name.isEmpty() || name.size() >= IFNAMSIZ)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::memcpy(request.ifr_name, name.constData(), static_cast<size_t>(name.size()));
    // A name the kernel does not know fails the ioctl and counts as not up, as does a socket that
    // cannot be made.
    const bool known = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    ::close(fd);
    if (!known)
        return false;
    const auto flags = static_cast<unsigned>(request.ifr_flags);
    return (flags & IFF_UP) && !(flags & IFF_LOOPBACK);
}
} // namespace

QStringList DefaultRouteInterfaces(const QString& routeTable) {
    QStringList result;
    const QStringList lines = routeTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line
    // is the heading.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() turns the tabs between columns into single spaces; a line with fewer than 8
        // columns has no Mask and is skipped.
        const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
        if (cols.size() < 8)
            continue;
        bool ok = false;
        // Destination, Mask and Flags are hex: a line "eth0 00000000 0101A8C0 0003 0 0 100
        // 00000000" has destination 0, mask 0 and flags 3 with the up bit set, so eth0 counts.
        const unsigned destination = cols[1].toUInt(&ok, 16);
        if (!ok || destination != 0)
            continue;
        const unsigned mask = cols[7].toUInt(&ok, 16);
        if (!ok || mask != 0)
            continue;
        const unsigned flags = cols[3].toUInt(&ok, 16);
        if (!ok || !(flags & RtfUp))
            continue;
        // An interface with several default routes is listed once, in the order first seen.
        if (!result.contains(cols[0]))
            result.append(cols[0]);
    }
    return result;
}

bool HasConnectedDefaultRoute(const QString& routeTable,
                              const std::function<bool(const QString&)>& isUpNonLoopback) {
    const QStringList interfaces = DefaultRouteInterfaces(routeTable);
    for (const QString& iface : interfaces) {
        // "lo" is skipped by name before any system call; the callback also rejects loopback by
        // its flag.
        if (iface != QLatin1String("lo") && isUpNonLoopback(iface))
            return true;
    }
    return false;
}

bool LinuxNetworkState::IsConnected() const {
    QFile routes(QStringLiteral("/proc/net/route"));
    // A route table that cannot be opened reads as not connected.
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    // /proc files report no size: read until the end.
    const QString table = QString::fromLatin1(routes.readAll());
    return HasConnectedDefaultRoute(table, InterfaceIsUpNonLoopback);
}

INetworkState& NetworkState() {
    static LinuxNetworkState linuxState;
    return GCurrentNetworkState ? *GCurrentNetworkState : linuxState;
}

ScopedNetworkState::ScopedNetworkState(INetworkState& state)
    : ScopedOverride(GCurrentNetworkState, state) {}

} // namespace platform
