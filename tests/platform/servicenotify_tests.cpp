// The notify protocol spoken to a real datagram socket, as systemd receives it.
#include "notify_socket.h"
#include "platform/servicenotify.h"

#include <gtest/gtest.h>

namespace {

using platform::ServiceNotifier;

// Runs each parameterised test against a socket bound to a file path and against one with an
// abstract name.
class ServiceNotifyTest : public ::testing::TestWithParam<NotifySocket::Kind> {};

TEST_P(ServiceNotifyTest, EachMessageArrivesAsOneDatagram) {
    NotifySocket socket(GetParam());
    ASSERT_TRUE(socket.Bound());
    // The second argument turns on watchdog pings; with false, Watchdog() sends nothing and fails.
    ServiceNotifier notifier(socket.Address(), true);
    ASSERT_TRUE(notifier.Supervised());

    EXPECT_TRUE(notifier.Ready());
    EXPECT_TRUE(notifier.Status(QStringLiteral("3 records written\r\nnext pass at 10:00")));
    EXPECT_TRUE(notifier.Watchdog());
    EXPECT_TRUE(notifier.Stopping(QStringLiteral("Restarting at scheduled time")));

    EXPECT_EQ(socket.Receive(1000), "READY=1");
    // A line break would start another key: the status stays one line.
    EXPECT_EQ(socket.Receive(1000), "STATUS=3 records written  next pass at 10:00");
    EXPECT_EQ(socket.Receive(1000), "WATCHDOG=1");
    // Stopping sends one datagram holding two lines, the flag and then the status.
    EXPECT_EQ(socket.Receive(1000), "STOPPING=1\nSTATUS=Restarting at scheduled time");
}

INSTANTIATE_TEST_SUITE_P(PathAndAbstract, ServiceNotifyTest,
                         ::testing::Values(NotifySocket::Kind::Path, NotifySocket::Kind::Abstract));

// Watchdog fails without sending, so the first datagram to arrive is READY.
TEST(ServiceNotifierTest, WithoutWatchdogNoPingIsSent) {
    NotifySocket socket;
    ServiceNotifier notifier(socket.Address(), false);
    EXPECT_FALSE(notifier.Watchdog());
    EXPECT_TRUE(notifier.Ready());
    EXPECT_EQ(socket.Receive(1000), "READY=1");
}

// An empty address means the process is not supervised, the watchdog is off and Ready fails.
TEST(ServiceNotifierTest, WithoutSocketNothingIsSupervised) {
    ServiceNotifier notifier(QString(), true);
    EXPECT_FALSE(notifier.Supervised());
    EXPECT_FALSE(notifier.WatchdogEnabled());
    EXPECT_FALSE(notifier.Ready());
}

// The socket is destroyed at the end of this block, so the address names nothing and the send
// fails.
TEST(ServiceNotifierTest, ASocketThatIsGoneFailsTheSend) {
    QString address;
    {
        NotifySocket socket;
        address = socket.Address();
    }
    ServiceNotifier notifier(address, true);
    EXPECT_FALSE(notifier.Ready());
}

} // namespace
