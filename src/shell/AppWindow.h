// The application's own window (TApplication) on the message bus.
#pragma once

#include "platform/bus.h"
#include "platform/messages.h"

#include <QString>

// The application's own window: on the message bus from the start of the program, before
// any form, and never shown. Its handle is the application's window handle of the family's
// messages (GlbApplicationHandle) and its caption follows the application's title. Messages
// posted to it pass the application-wide message hook as those of any other window do.
class TApplicationWindow {
public:
    static constexpr const char* ClassName = "TApplication";

    explicit TApplicationWindow(platform::MessageBus& bus);
    ~TApplicationWindow();
    TApplicationWindow(const TApplicationWindow&) = delete;
    TApplicationWindow& operator=(const TApplicationWindow&) = delete;

    // Starts listening and makes the handle the application's; false with the reason when it
    // cannot listen (the handle then stays 0).
    bool Open(QString& error);

    qint64 Handle() const { return FWindow.Handle(); }

private:
    platform::MessageReceiver FReceiver;
    platform::BusWindow FWindow;
};
