// The system's internet-connected state.
#pragma once

#include "seam.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The system's internet-connected state: true when a default route leaves through an
// interface that is up and is not a loopback interface. Sends no network request.
class INetworkState {
public:
    virtual ~INetworkState() = default;
    virtual bool IsConnected() const = 0;
};

// Reads /proc/net/route and the interface flags.
class LinuxNetworkState final : public INetworkState {
public:
    bool IsConnected() const override;
};

// The interfaces that carry an up default route, from the text of /proc/net/route.
QStringList DefaultRouteInterfaces(const QString& routeTable);

// The rule itself, with the interface check given: a default route through an up,
// non-loopback interface.
bool HasConnectedDefaultRoute(const QString& routeTable,
                              const std::function<bool(const QString& iface)>& isUpNonLoopback);

// The state that everything uses: the Linux one unless a test installed another.
INetworkState& NetworkState();

class ScopedNetworkState : public ScopedOverride<INetworkState> {
public:
    explicit ScopedNetworkState(INetworkState& state);
};

} // namespace platform
