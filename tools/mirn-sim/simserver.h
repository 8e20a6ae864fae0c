// The simulator's server and its client connections.
#pragma once

#include "simservice.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace mirnsim {

class SimServer;

// One client connection: takes its requests one after another and answers each, holding a
// delayed answer until its time comes or the held answers are released.
class SimConnection : public QObject {
    Q_OBJECT
public:
    SimConnection(SimServer& server, QTcpSocket* socket);

    bool Holding() const { return FHolding; }
    void SendHeld();

private:
    void ReadMore();
    void ServeBuffered();
    void Dispatch(const SimRequest& request);
    void Send(const SimReply& reply, bool keepAlive);
    void Answer(const SimRequest& request, const SimReply& reply);

    SimServer& FServer;
    QTcpSocket* FSocket;
    QByteArray FBuffer;
    bool FHolding = false;
    bool FClosing = false;
    SimReply FHeld;
    SimRequest FHeldRequest;
    QTimer FDelay;
};

// The simulator's HTTP/1.1 server (HTTPS when given a certificate and key).
class SimServer : public QObject {
    Q_OBJECT
public:
    explicit SimServer(SimService& service, QObject* parent = nullptr);
    ~SimServer() override;

    bool UseTls(const QString& certificateFile, const QString& keyFile, QString& error);
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const;
    QString BaseUrl() const;

    SimService& Service() { return FService; }
    void Hold(SimConnection* connection);
    void ReleaseHeld();

signals:
    // One line about a request, for the console.
    void Note(const QString& line);

private:
    void Accept();

    SimService& FService;
    std::unique_ptr<QTcpServer> FServer;
    std::optional<QSslConfiguration> FTls;
    QList<QPointer<SimConnection>> FHeld;
};

} // namespace mirnsim
