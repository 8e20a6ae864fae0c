// Tests of the clock and its waits.
#include "manual_clock.h"
#include "platform/clock.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

// These checks use generous bounds: a wait that ignored the event would take the full
// ten seconds.
TEST(SystemClockWait, EndsWhenAMessageArrivesAndDeliversIt) {
    // A real SystemClock is used, so the wait must return as soon as the posted message arrives,
    // long before its ten-second timeout.
    platform::SystemClock clock;
    platform::MessageReceiver receiver;
    int delivered = 0;
    QObject::connect(&receiver, &platform::MessageReceiver::MessageReceived,
                     [&](const platform::TMsg&) { ++delivered; });
    // The message is posted 20 ms later from the event loop, so it is delivered only if
    // WaitForEventOrTimeout runs queued events while it waits.
    QTimer::singleShot(20, [&] { platform::PostMessage(&receiver, 1130, 0, 0); });

    QElapsedTimer elapsed;
    elapsed.start();
    const quint32 before = clock.TickCount();
    // The wait repeats in case it returns early for some other event. The elapsed check stops the
    // loop after ten seconds if the message never comes.
    while (delivered == 0 && elapsed.elapsed() < 10000)
        clock.WaitForEventOrTimeout(10000);
    EXPECT_EQ(delivered, 1);
    EXPECT_LT(elapsed.elapsed(), 5000);
    // TickCount is an unsigned 32-bit counter, so the difference stays correct even if the counter
    // wraps between the two reads.
    EXPECT_LT(clock.TickCount() - before, 5000u);
}

TEST(SystemClockWait, EndsAfterTheTimeOutWithoutEvents) {
    platform::SystemClock clock;
    // Queued events are run first so that a leftover event cannot end the 30 ms wait early.
    QCoreApplication::processEvents(); // nothing left over from earlier tests
    const quint32 before = clock.TickCount();
    QElapsedTimer elapsed;
    elapsed.start();
    clock.WaitForEventOrTimeout(30);
    // The lower bound leaves 5 ms of slack below the requested 30 ms.
    EXPECT_GE(elapsed.elapsed(), 25);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_GE(clock.TickCount() - before, 25u);
}

TEST(ClockSeam, ScopedClockReplacesAndRestores) {
    platform::IClock* system = &platform::Clock();
    // The counter starts 16 below the 32-bit limit: 0xFFFFFFF0 + 32 = 0x100000010, which keeps
    // only 0x10 in 32 bits.
    ManualClock manual(0xFFFFFFF0u);
    {
        platform::ScopedClock scope(manual);
        EXPECT_EQ(&platform::Clock(), &manual);
        // The expected count of 0x10 shows that this wait moves the manual clock forward by the
        // full timeout.
        platform::Clock().WaitForEventOrTimeout(32);
        // The 32-bit counter wraps as the system's does.
        EXPECT_EQ(platform::Clock().TickCount(), 0x10u);
    }
    EXPECT_EQ(&platform::Clock(), system);
}

TEST(AppMessageHook, SeesMessagesForEveryReceiverUntilRemoved) {
    platform::MessageReceiver first, second;
    QList<quint32> hooked;
    {
        // The hook is removed when the returned object is destroyed at the end of this block. So
        // message 1132, posted afterwards, must not reach the list.
        auto hook = platform::InstallAppMessageHook(
            [&](QObject*, const platform::TMsg& msg) { hooked.append(msg.Msg); });
        platform::PostMessage(&first, 1130, 0, 0);
        platform::PostMessage(&second, 1131, 0, 0);
        QCoreApplication::processEvents();
    }
    platform::PostMessage(&first, 1132, 0, 0);
    QCoreApplication::processEvents();
    // Both receivers' messages are seen, in the order they were posted.
    EXPECT_EQ(hooked, QList<quint32>({1130, 1131}));
}
