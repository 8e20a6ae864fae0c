// Tests of the internet-connected state.
#include "platform/network.h"

#include <gtest/gtest.h>

namespace {

// Table puts this header before each case's rows, matching the first line of the kernel's route
// table.
const char* const Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QString Table(const char* rows) {
    return QString::fromLatin1(Heading) + QString::fromLatin1(rows);
}

} // namespace

TEST(NetworkState, ADefaultRouteThroughAnUpNonLoopbackInterfaceMeansConnected) {
    // In these cases only eth0 and wlan0 count as up.
    const auto upInterfaces = [](const QString& iface) {
        return iface == QLatin1String("eth0") || iface == QLatin1String("wlan0");
    };
    struct Case {
        const char* name;
        const char* rows;
        bool connected;
    };
    // A destination and mask of 00000000 make a default route. Flags 0003 mean up with a gateway,
    // 0002 lacks up, and 0001 is up with no gateway.
    const Case cases[] = {
        {"default via eth0", "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         true},
        {"only a local network route",
         "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", false},
        {"default route not up", "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
         false},
        {"default via a down interface",
         "eth1\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", false},
        {"default via loopback", "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         false},
        {"second default route up",
         "eth1\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
         "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         true},
        {"no routes at all", "", false},
        {"garbage", "this is not a route table\n\n", false},
    };
    // One up default route among several is enough, while a loopback route never counts. Input
    // that is empty or not a table counts as not connected.
    for (const auto& c : cases)
        EXPECT_EQ(platform::HasConnectedDefaultRoute(Table(c.rows), upInterfaces), c.connected)
            << c.name;
}

TEST(NetworkState, CanBeReplacedForTests) {
    struct Fixed final : platform::INetworkState {
        bool IsConnected() const override { return false; }
    } offline;
    {
        platform::ScopedNetworkState scope(offline);
        EXPECT_FALSE(platform::NetworkState().IsConnected());
    }
    EXPECT_NE(&platform::NetworkState(), &offline);
}
