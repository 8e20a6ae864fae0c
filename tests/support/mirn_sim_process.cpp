// Running the web service simulator as a process.
#include "mirn_sim_process.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace {

// How long start-up may take, and how long each control exchange waits for its answer.
constexpr int StartTimeoutMs = 10000;
constexpr int ControlTimeoutMs = 10000;

} // namespace

MirnSimProcess::MirnSimProcess(const QString& dataFile, const QStringList& extraArguments)
    : FManager(std::make_unique<QNetworkAccessManager>()) {
    // Keeps standard error apart, so that only standard output is searched for the port and a
    // failed start can add the error output to FError.
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    // On failure Running() reports false, because it tests FPort against 0.
    if (!Start(dataFile, extraArguments)) {
        FPort = 0;
        FError += QStringLiteral(" (stderr: %1)")
                      .arg(QString::fromLocal8Bit(FProcess.readAllStandardError()));
    }
}

MirnSimProcess::~MirnSimProcess() {
    // Drops the output connection first, so killing the process cannot call ReadLines on an object
    // being destroyed.
    FProcess.disconnect();
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

// Starts on port 0 and takes the port from the line the simulator prints when it listens.
bool MirnSimProcess::Start(const QString& dataFile, const QStringList& extraArguments) {
    // Port 0 lets the simulator pick a free port; the executable path comes from the
    // TAVL_MIRN_SIM_EXE macro.
    FProcess.start(QStringLiteral(TAVL_MIRN_SIM_EXE),
                   QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--data"), dataFile} +
                       extraArguments);
    if (!FProcess.waitForStarted(StartTimeoutMs)) {
        FError = QStringLiteral("mirn-sim did not start: ") + FProcess.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+):(\\d+)\\s"));
    QByteArray output;
    // Output may come in pieces, so it is gathered and searched whole after each read; the loop
    // ends when nothing more comes within the time-out or the process ends.
    while (FProcess.waitForReadyRead(StartTimeoutMs)) {
        output += FProcess.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            FBaseUrl = match.captured(1) + QLatin1Char(':') + match.captured(2);
            FPort = static_cast<quint16>(match.captured(2).toUInt());
            QObject::connect(&FProcess, &QProcess::readyReadStandardOutput,
                             [this] { ReadLines(); });
            return true;
        }
    }
    FError =
        QStringLiteral("mirn-sim did not report its port; output: ") + QString::fromUtf8(output);
    return false;
}

// Splits the gathered output at each newline and passes each complete line without its newline; an
// unfinished tail waits in FPartial for the next read. For "a\nb" the callback gets "a" and "b"
// stays.
void MirnSimProcess::ReadLines() {
    FPartial += FProcess.readAllStandardOutput();
    qsizetype end;
    while ((end = FPartial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(FPartial.left(end));
        FPartial.remove(0, end + 1);
        if (FOnLine)
            FOnLine(line);
    }
}

MirnSimProcess::TAnswer
MirnSimProcess::Exchange(const QByteArray& method, const QString& path, const QByteArray& body,
                         const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkRequest request(QUrl(FBaseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // The method is sent as given, so any verb works; every request is marked as JSON.
    QNetworkReply* reply = FManager->sendCustomRequest(request, method, body);
    // The harness trusts the simulator it started, also one serving HTTPS with a certificate
    // of its own; the web client under test does not.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [reply](const QList<QSslError>&) { reply->ignoreSslErrors(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ControlTimeoutMs, &loop, &QEventLoop::quit);
    // A reply that has already finished has emitted finished, so running the loop would only wait
    // out the time-out.
    if (!reply->isFinished())
        loop.exec();
    TAnswer answer;
    // Without an HTTP answer the attribute is invalid and converts to 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    // Stops a request still open after the time-out before the reply is scheduled for deletion.
    reply->abort();
    reply->deleteLater();
    return answer;
}

// Succeeds only on status 200; a time-out gives status 0 and so false.
bool MirnSimProcess::AddFault(const QJsonObject& fault) {
    return Exchange("POST", QStringLiteral("/_sim/faults"), QJsonDocument(fault).toJson()).status ==
           200;
}

bool MirnSimProcess::Reset() {
    return Exchange("POST", QStringLiteral("/_sim/reset")).status == 200;
}

bool MirnSimProcess::Release() {
    return Exchange("POST", QStringLiteral("/_sim/release")).status == 200;
}

QJsonArray MirnSimProcess::Requests() {
    // An answer that is not a JSON array, or no answer at all, gives an empty array.
    return QJsonDocument::fromJson(Exchange("GET", QStringLiteral("/_sim/requests")).body).array();
}

QByteArray MirnSimProcess::DataJson(const QString& tenancyName, const QString& userName,
                                    const QString& password, const QJsonArray& landLineCalls,
                                    const QJsonArray& gpsPatrols) {
    const QJsonObject account{{QStringLiteral("tenancyName"), tenancyName},
                              {QStringLiteral("userName"), userName},
                              {QStringLiteral("password"), password}};
    return QJsonDocument(QJsonObject{{QStringLiteral("account"), account},
                                     {QStringLiteral("landLineCalls"), landLineCalls},
                                     {QStringLiteral("gpsPatrols"), gpsPatrols}})
        .toJson();
}
