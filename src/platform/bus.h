// The session folder and the window-message bus of the family.
#pragma once

#include "messages.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The session folder of the family's named objects: $VYX_BUS_DIR, else
// $XDG_RUNTIME_DIR/vyx-bus, else /tmp/vyx-bus-<uid>.
QString DefaultBusFolder();

// Creates the folder (mode 0700) when missing and checks that it is a real folder owned by
// this user that nobody else may read or write. False with the reason otherwise.
bool EnsureBusFolder(const QString& folder, QString& error);

// A window as the bus lists it.
struct TBusWindowInfo {
    qint64 Handle = 0;
    QString ClassName;
    QString Caption;
};

// The window-message bus of one session folder: registered messages, posting, broadcasting
// and finding windows. Posting never waits for the receiver to act.
class MessageBus {
public:
    explicit MessageBus(QString folder);

    const QString& Folder() const { return FFolder; }

    // Checks (and creates) the folder once; every other call does this first.
    bool Ready(QString& error);

    // The id registered under the name (ASCII letter case ignored), registering it when
    // missing; 0 with the reason when the atoms file cannot be used.
    quint32 RegisterMessage(const QString& name, QString& error);

    // Sends the message to the window; false when no window of that handle listens.
    bool Post(qint64 handle, const TMsg& msg, QString& error);

    // Posts to every window of the folder, removing stale sockets (and their .win) on the
    // way; returns the number of windows reached.
    int Broadcast(const TMsg& msg);

    // The first window whose class and caption equal the ones asked for (ASCII letter case
    // ignored) and whose socket accepts a connection; 0 when there is none.
    qint64 FindWindow(const QString& className, const QString& caption);

    // Every window with a .win file, in handle order (listening or not).
    QList<TBusWindowInfo> ListWindows();

private:
    QString FFolder;
    bool FChecked = false;
};

// The bus of the current session folder, made on first use.
MessageBus& DefaultBus();

// A top-level window's presence on the bus: listens on <handle>.sock, keeps <handle>.win
// with its class and caption, and queues every received line as a posted message of the
// receiver. Both files go when the object goes. The socket stays while the window is open,
// whatever happens to the connections; the report hears when connections cannot be taken
// (once) and when they can again (once).
class BusWindow {
public:
    BusWindow(MessageBus& bus, QString className, QObject* receiver);
    ~BusWindow();
    BusWindow(const BusWindow&) = delete;
    BusWindow& operator=(const BusWindow&) = delete;

    // Starts listening with the given caption; false with the reason when it cannot.
    bool Open(const QString& caption, QString& error);
    void Close();

    // Replaces the .win file atomically.
    bool SetCaption(const QString& caption, QString& error);

    qint64 Handle() const { return FHandle; }
    const QString& Caption() const { return FCaption; }
    bool IsOpen() const;

    // Where the socket's failures go (standard error until one is set).
    void SetReport(std::function<void(const QString& text, bool failure)> report);
    // How long a connection may stay without sending a message (10 seconds unless set).
    void SetIdleTimeout(int ms);

private:
    struct Impl;
    MessageBus& FBus;
    QString FClassName;
    QString FCaption;
    QObject* FReceiver;
    qint64 FHandle = 0;
    std::function<void(const QString&, bool)> FReport;
    int FIdleTimeoutMs;
    std::unique_ptr<Impl> FImpl;
};

} // namespace platform
