// Window messages as posted events of the Qt event loop.
#include "messages.h"

#include <QCoreApplication>

namespace platform {

// The event carries its own copy of the message.
WindowMessageEvent::WindowMessageEvent(const TMsg& msg) : QEvent(EventType()), FMsg(msg) {}

QEvent::Type WindowMessageEvent::EventType() {
    // Registered once, on the first call; every message event shares that type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(QObject* receiver, quint32 msg, qint64 wParam, qint64 lParam) {
    if (!receiver)
        return;
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(TMsg{msg, wParam, lParam}));
}

bool MessageReceiver::event(QEvent* e) {
    // The event is consumed here and not passed on to QObject.
    if (e->type() == WindowMessageEvent::EventType()) {
        emit MessageReceived(static_cast<WindowMessageEvent*>(e)->Message());
        return true;
    }
    return QObject::event(e);
}

AppMessageHook::AppMessageHook(AppMessageHookFn fn) : FHook(std::move(fn)) {
    // Built before the application object exists, the hook installs no filter and never fires.
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppMessageHook::~AppMessageHook() {
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool AppMessageHook::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == WindowMessageEvent::EventType() && FHook)
        FHook(watched, static_cast<WindowMessageEvent*>(e)->Message());
    // Returning false lets every message still reach its receiver; the hook only watches.
    return false;
}

std::unique_ptr<AppMessageHook> InstallAppMessageHook(AppMessageHookFn fn) {
    return std::make_unique<AppMessageHook>(std::move(fn));
}

void TMessagePump::Run() {
    if (!QCoreApplication::instance())
        return;
    constexpr qint64 LookIntervalMs = 10;
    // Within 10 ms of the last full pass, only posted events are delivered, which is cheaper. The
    // first call always makes a full pass, because the timer is not yet valid.
    if (FSourcesLooked.isValid() && FSourcesLooked.elapsed() < LookIntervalMs) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    // A full pass also looks at sockets, timers and input, and restarts the interval.
    QCoreApplication::processEvents();
    FSourcesLooked.start();
}

} // namespace platform
