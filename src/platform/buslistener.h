// The listening side of a window's bus socket.
#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QObject;
class QSocketNotifier;

namespace platform {

// The listening side of a window's bus socket. It never gives up its socket: a connection it
// cannot take (too many open files, no memory, ...) is dropped and the listener goes on. A few
// descriptors are held in reserve, so that even at the process's limit a waiting sender's
// message is read and the failure can be written down; connections that stay silent are
// closed after a while, and at most MaxConnections are held at a time.
class BusListener {
public:
    // Receives the listener's reports: the first failure to accept (failure true), and the
    // first success after one.
    using ReportFn = std::function<void(const QString& text, bool failure)>;

    static constexpr int MaxConnections = 32;
    static constexpr int DefaultIdleTimeoutMs = 10000;

    BusListener(QObject* receiver, ReportFn report);
    ~BusListener();
    BusListener(const BusListener&) = delete;
    BusListener& operator=(const BusListener&) = delete;

    // Binds and listens on the socket path; false with the reason when it cannot.
    bool Listen(const QString& path, QString& error);
    bool IsListening() const { return FFd >= 0; }
    // Stops listening and closes every connection; the socket file stays.
    void Close();

    // How long a connection may stay without sending a whole line.
    void SetIdleTimeout(int ms) { FIdleTimeoutMs = ms; }
    int ConnectionCount() const { return static_cast<int>(FConnections.size()); }

private:
    struct Connection;

    void AcceptPending();
    bool AcceptWithReserve();
    void ReportFailure(int err);
    void ReportRecovery();
    void PauseAccepting();
    void Take(int fd, bool withReserve);
    bool PushOutOne();
    void ReadFrom(Connection* connection);
    bool TakeLines(Connection* connection);
    void Drop(Connection* connection);
    void ReleaseReserve();
    void RefillReserve();
    bool HasHeadroom() const;

    QObject* FReceiver;
    ReportFn FReport;
    int FFd = -1;
    int FIdleTimeoutMs = DefaultIdleTimeoutMs;
    bool FFailing = false;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QTimer FResume;
    std::vector<int> FReserve;
    std::list<std::unique_ptr<Connection>> FConnections; // oldest first
};

} // namespace platform
