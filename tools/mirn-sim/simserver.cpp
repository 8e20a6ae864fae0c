// The simulator's listening server and its connections.
#include "simserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace mirnsim {

namespace {

// Gives the console form of a request: the method, a blank and the path without its query, e.g.
// "POST /api/Login".
QString Describe(const SimRequest& request) {
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
}

// Uses the same "/_sim/" prefix test as SimService::Handle, so control requests are neither noted
// as received nor as answered.
bool IsControl(const SimRequest& request) {
    return request.path.startsWith(QLatin1String("/_sim/"));
}

// On failure, error names the file and the reason, and bytes is left as it was.
bool ReadFile(const QString& fileName, QByteArray& bytes, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

// The socket is the parent, so this object is deleted together with the socket once deleteLater
// runs after the disconnect. ReadMore runs at once to take bytes that reached the socket before
// readyRead was connected.
SimConnection::SimConnection(SimServer& server, QTcpSocket* socket)
    : QObject(socket), FServer(server), FSocket(socket) {
    FDelay.setSingleShot(true);
    connect(&FDelay, &QTimer::timeout, this, &SimConnection::SendHeld);
    connect(socket, &QTcpSocket::readyRead, this, &SimConnection::ReadMore);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    ReadMore();
}

void SimConnection::ReadMore() {
    FBuffer += FSocket->readAll();
    ServeBuffered();
}

// Requests are answered strictly in order: while an answer is held, later pipelined requests wait
// in FBuffer until SendHeld calls this again. Once the connection is closing, nothing more is
// taken.
void SimConnection::ServeBuffered() {
    while (!FHolding && !FClosing) {
        SimRequest request;
        // Stays 400 unless TakeHttpRequest picks another status.
        int badStatus = 400;
        switch (TakeHttpRequest(FBuffer, request, badStatus)) {
        case TakeResult::NeedMore:
            return;
        case TakeResult::Bad: {
            SimReply reply;
            reply.status = badStatus;
            reply.body = ErrorBody(QString::fromLatin1(ReasonPhrase(badStatus)), QString());
            // A bad request is always answered with the connection closed, since the rest of the
            // buffer cannot be trusted to start a request.
            Send(reply, false);
            return;
        }
        case TakeResult::Complete:
            Dispatch(request);
            break;
        }
    }
}

void SimConnection::Dispatch(const SimRequest& request) {
    if (!IsControl(request))
        emit FServer.Note(QStringLiteral("received ") + Describe(request));
    const SimReply reply = FServer.Service().Handle(request);
    // Held answers are released before this reply is sent, so the answers of the released requests
    // go out before the answer to the /_sim/release request itself.
    if (reply.releaseHeld)
        FServer.ReleaseHeld();
    if (reply.delayMs <= 0) {
        Answer(request, reply);
        return;
    }
    // Request and reply are copied because the request lives only in ServeBuffered's loop;
    // FHolding stops that loop until SendHeld.
    FHolding = true;
    FHeld = reply;
    FHeldRequest = request;
    // Registers with the server so that a later /_sim/release can answer this one before the timer
    // fires.
    FServer.Hold(this);
    FDelay.start(reply.delayMs);
    emit FServer.Note(QStringLiteral("holding ") + Describe(request) +
                      QStringLiteral(" for %1 ms").arg(reply.delayMs));
}

// Reached from the timer or from SimServer::ReleaseHeld; the FHolding guard makes a second call do
// nothing, and stopping the timer keeps it from firing after a release.
void SimConnection::SendHeld() {
    if (!FHolding)
        return;
    FDelay.stop();
    FHolding = false;
    Answer(FHeldRequest, FHeld);
    ServeBuffered();
}

void SimConnection::Answer(const SimRequest& request, const SimReply& reply) {
    Send(reply, request.keepAlive);
    if (IsControl(request))
        return;
    const QString outcome = reply.kind == SimReply::Kind::Drop        ? QStringLiteral("dropped")
                            : reply.kind == SimReply::Kind::Malformed ? QStringLiteral("garbled")
                            : reply.kind == SimReply::Kind::Oversize
                                ? QStringLiteral("%1 bytes").arg(reply.oversizeBytes)
                                : QString::number(reply.status);
    emit FServer.Note(QStringLiteral("answered ") + Describe(request) + QLatin1String(": ") +
                      outcome);
}

// Drop aborts without writing anything. Malformed and Oversize always close after writing. Answer
// closes only when the client did not ask to keep the connection. FClosing keeps ServeBuffered
// from taking further requests.
void SimConnection::Send(const SimReply& reply, bool keepAlive) {
    switch (reply.kind) {
    case SimReply::Kind::Drop:
        FClosing = true;
        FSocket->abort();
        return;
    case SimReply::Kind::Malformed:
        FSocket->write("HELLO THERE\r\n\r\n");
        keepAlive = false;
        break;
    case SimReply::Kind::Oversize:
        FSocket->write(OversizeHead(reply));
        FSocket->write(OversizeBody(reply.oversizeBytes));
        keepAlive = false;
        break;
    case SimReply::Kind::Answer:
        FSocket->write(FormatHttpResponse(reply, keepAlive));
        break;
    }
    if (!keepAlive) {
        FClosing = true;
        FSocket->disconnectFromHost();
    }
}

SimServer::SimServer(SimService& service, QObject* parent) : QObject(parent), FService(service) {}

SimServer::~SimServer() = default;

// Must run before Listen, which reads FTls to choose between a TLS and a plain server. The key is
// tried as RSA first, then as EC.
bool SimServer::UseTls(const QString& certificateFile, const QString& keyFile, QString& error) {
    QByteArray certificateBytes, keyBytes;
    if (!ReadFile(certificateFile, certificateBytes, error) || !ReadFile(keyFile, keyBytes, error))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateBytes);
    QSslKey key(keyBytes, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec);
    if (chain.isEmpty() || key.isNull()) {
        error = QStringLiteral("the certificate or the key cannot be read (PEM expected)");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients need no certificate
    FTls = configuration;
    return true;
}

bool SimServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    if (FTls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*FTls);
        FServer = std::move(server);
    } else {
        FServer = std::make_unique<QTcpServer>();
    }
    // QSslServer reports a pending connection only after its handshake, so Accept receives ready
    // sockets in both cases.
    connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, this, &SimServer::Accept);
    if (FServer->listen(address, port))
        return true;
    error = FServer->errorString();
    return false;
}

// 0 before Listen has created a server.
quint16 SimServer::Port() const {
    return FServer ? FServer->serverPort() : 0;
}

QString SimServer::BaseUrl() const {
    QString host = FServer ? FServer->serverAddress().toString() : QString();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return (FTls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           QLatin1Char(':') + QString::number(Port());
}

void SimServer::Accept() {
    while (QTcpSocket* socket = FServer->nextPendingConnection())
        new SimConnection(*this, socket); // owned by the socket
}

// Entries whose connection is gone (null pointer) or no longer holding are pruned first, so the
// list does not grow with finished holds.
void SimServer::Hold(SimConnection* connection) {
    FHeld.removeIf([](const QPointer<SimConnection>& held) { return !held || !held->Holding(); });
    FHeld.append(connection);
}

void SimServer::ReleaseHeld() {
    // FHeld is emptied before any answer goes out. A connection that holds again while its
    // pipelined requests are served from SendHeld lands in the new list and is not released in
    // this pass.
    const QList<QPointer<SimConnection>> held = std::exchange(FHeld, {});
    for (const QPointer<SimConnection>& connection : held) {
        if (connection && connection->Holding())
            connection->SendHeld();
    }
}

} // namespace mirnsim
