// One POST to the web service with a time-out and a size limit.
#include "httppost.h"

#include "platform/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace {

// Longest single wait, so that the time-out is looked at even when nothing arrives.
constexpr quint32 WaitSliceMs = 1000;

enum class TWaitEnd { Finished, TimedOut, TooLarge };

IHttpWaitObserver* GWaitObserver = nullptr;

// Tells the observer of the wait, whichever way the wait ends. The observer is looked up at
// every call: the window that set it may go while a request waits.
class TObservedWait {
public:
    explicit TObservedWait(quint32 timeOutMs) : FTimeOutMs(timeOutMs) {}
    ~TObservedWait() {
        if (GWaitObserver)
            GWaitObserver->WaitOver();
    }
    TObservedWait(const TObservedWait&) = delete;
    TObservedWait& operator=(const TObservedWait&) = delete;
    void Waiting(quint32 elapsedMs) const {
        if (GWaitObserver)
            GWaitObserver->Waiting(elapsedMs, FTimeOutMs);
    }

private:
    const quint32 FTimeOutMs;
};

bool DeclaresTooLarge(const QNetworkReply& reply) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > MaxResponseBytes;
}

TWaitEnd WaitForReply(const QNetworkReply& reply, quint32 timeOutMs, const bool& tooLarge) {
    const quint32 start = platform::Clock().TickCount();
    const TObservedWait observed(timeOutMs);
    while (!reply.isFinished() && !tooLarge) {
        const quint32 elapsed = platform::Clock().TickCount() - start; // wraps correctly
        if (elapsed > timeOutMs)
            return TWaitEnd::TimedOut;
        observed.Waiting(elapsed);
        platform::Clock().WaitForEventOrTimeout(
            static_cast<int>(std::min(timeOutMs - elapsed + 1, WaitSliceMs)));
    }
    return tooLarge || reply.bytesAvailable() > MaxResponseBytes ? TWaitEnd::TooLarge
                                                                 : TWaitEnd::Finished;
}

// Errors that only restate an HTTP error status: the response itself is the answer.
bool IsStatusError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

THttpOutcome OutcomeOf(QNetworkReply::NetworkError error, bool hasStatus) {
    if (error == QNetworkReply::NoError || (hasStatus && IsStatusError(error)))
        return THttpOutcome::Answered;
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return THttpOutcome::OtherError;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
        return THttpOutcome::ProtocolError;
    default:
        // Below 200: the network layer and proxies.
        return static_cast<int>(error) < 200 ? THttpOutcome::NoResponse : THttpOutcome::OtherError;
    }
}

THttpExchange Collect(QNetworkReply& reply) {
    THttpExchange exchange;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    exchange.Status = status.isValid() ? status.toInt() : 0;
    const QVariant target = reply.attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid() && exchange.Status >= 300 && exchange.Status < 400) {
        exchange.Outcome = THttpOutcome::ProtocolError;
        exchange.ErrorText = QStringLiteral("the service redirects the request to %1; redirects "
                                            "are not followed")
                                 .arg(reply.url().resolved(target.toUrl()).toString());
        return exchange;
    }
    exchange.Outcome = OutcomeOf(reply.error(), exchange.Status > 0);
    if (exchange.Outcome == THttpOutcome::Answered)
        exchange.Body = reply.readAll();
    else
        exchange.ErrorText = reply.errorString();
    return exchange;
}

THttpExchange Abandoned(QNetworkReply& reply, THttpOutcome outcome, const QString& why) {
    reply.abort();
    THttpExchange exchange;
    exchange.Outcome = outcome;
    exchange.ErrorText = why;
    return exchange;
}

} // namespace

IHttpWaitObserver* SetHttpWaitObserver(IHttpWaitObserver* observer) {
    return std::exchange(GWaitObserver, observer);
}

THttpExchange PostAndWait(const QNetworkRequest& request, const QByteArray& body,
                          quint32 timeOutMs) {
    bool tooLarge = false; // outlives the manager and so the reply that sets it
    QNetworkAccessManager manager;
    QNetworkReply* const reply = manager.post(request, body); // owned by the manager
    // The buffer limit stops the transfer once more than the largest body has arrived.
    reply->setReadBufferSize(MaxResponseBytes + 1);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [&] { tooLarge = tooLarge || DeclaresTooLarge(*reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [&] { tooLarge = tooLarge || reply->bytesAvailable() > MaxResponseBytes; });
    switch (WaitForReply(*reply, timeOutMs, tooLarge)) {
    case TWaitEnd::TimedOut:
        return Abandoned(*reply, THttpOutcome::TimedOut,
                         QStringLiteral("no complete response within %1 ms").arg(timeOutMs));
    case TWaitEnd::TooLarge:
        return Abandoned(*reply, THttpOutcome::OtherError,
                         QStringLiteral("the response is larger than %1 bytes and was not read")
                             .arg(MaxResponseBytes));
    case TWaitEnd::Finished:
        break;
    }
    return Collect(*reply);
}
