// One window message and posting it to a window of this process.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>

namespace platform {

// One window message: its number and its two parameters.
struct TMsg {
    quint32 Msg = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
};

// A window message queued in the Qt event loop of its receiver.
class WindowMessageEvent final : public QEvent {
public:
    explicit WindowMessageEvent(const TMsg& msg);
    static QEvent::Type EventType();
    const TMsg& Message() const { return FMsg; }

private:
    TMsg FMsg;
};

// Queues the message for the receiver; returns at once, the receiver acts when its event
// loop takes the message from the queue.
void PostMessage(QObject* receiver, quint32 msg, qint64 wParam, qint64 lParam);

// A receiver that turns its queued window messages into a signal.
class MessageReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void MessageReceived(const platform::TMsg& msg);

protected:
    bool event(QEvent* e) override;
};

// The application-wide message hook: sees every window message taken from the queue, for any
// receiver, before it is dispatched. It never consumes the message. At most one hook is
// installed at a time; it stays installed for the life of the returned object.
using AppMessageHookFn = std::function<void(QObject* receiver, const TMsg& msg)>;

class AppMessageHook : public QObject {
public:
    explicit AppMessageHook(AppMessageHookFn fn);
    ~AppMessageHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    AppMessageHookFn FHook;
};

std::unique_ptr<AppMessageHook> InstallAppMessageHook(AppMessageHookFn fn);

// Lets the messages of this thread run. The queued ones run at every call; the look at the
// system's sources (sockets, timers: a system call and the dispatcher's rounds) is taken at
// most every 10 ms: a drain pumps messages several times a record, a record takes about a
// millisecond, and nobody notices a bus message or a timer handled 10 ms later.
class TMessagePump {
public:
    void Run();

private:
    QElapsedTimer FSourcesLooked; // when the sources were last looked at
};

} // namespace platform

Q_DECLARE_METATYPE(platform::TMsg)
