// A window on the bus that keeps what it receives.
#pragma once

#include "platform/bus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

// A window on the default bus that keeps every message it receives, for tests that check
// what a routine broadcasts.
class ListeningWindow {
public:
    ListeningWindow() : FWindow(platform::DefaultBus(), QStringLiteral("TListener"), &FReceiver) {
        QObject::connect(&FReceiver, &platform::MessageReceiver::MessageReceived,
                         [this](const platform::TMsg& msg) { Received.append(msg); });
    }

    bool Open(QString& error) { return FWindow.Open(QStringLiteral("Listener"), error); }

    // Lets the message loop run until a message has arrived or ten seconds have passed.
    bool WaitForMessage() {
        QDeadlineTimer deadline(10000);
        while (Received.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !Received.isEmpty();
    }

    QList<platform::TMsg> Received;

private:
    platform::MessageReceiver FReceiver;
    platform::BusWindow FWindow;
};
