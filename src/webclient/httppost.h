// Posting to the web service and how one POST ended.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

// How one POST to the web service ended.
enum class THttpOutcome {
    Answered,      // a response came back, whatever its status: Status and Body hold it
    TimedOut,      // no complete response in time; the request was abandoned
    NoResponse,    // no connection, a broken connection or an unknown host
    ProtocolError, // the HTTP client's own error: not an HTTP reply, a redirect, unknown scheme
    OtherError,    // anything else, such as a certificate that fails the check or a body too big
};

struct THttpExchange {
    THttpOutcome Outcome = THttpOutcome::NoResponse;
    int Status = 0; // the HTTP status, 0 when none arrived
    QByteArray Body;
    QString ErrorText; // the reason when the outcome is not Answered
};

// The longest wait for a complete response and the largest body taken into memory.
inline constexpr quint32 ResponseTimeOutMs = 30000;
inline constexpr qint64 MaxResponseBytes = 16 * 1024 * 1024;

// Told how long a request has waited for its response: at the start of the wait, each time
// the wait wakes (at least once a second), and once when it is over. The window shows the
// wait against its time-out; nothing else depends on it.
class IHttpWaitObserver {
public:
    virtual ~IHttpWaitObserver() = default;
    virtual void Waiting(quint32 elapsedMs, quint32 timeOutMs) = 0;
    virtual void WaitOver() = 0;
};

// Sets the observer of every later wait (nullptr: none) and returns the one it replaces.
IHttpWaitObserver* SetHttpWaitObserver(IHttpWaitObserver* observer);

// Posts the body and waits for the complete response, letting queued messages run all the
// while. The wait is measured on platform::Clock() and ends when more than timeOutMs have
// passed (exactly timeOutMs still waits). A body over MaxResponseBytes is refused as soon as
// it is announced or arrives, without being read. Certificates are always checked. An answer
// that redirects (a 3xx status with a target, left unfollowed by a manual redirect policy) is
// a ProtocolError whose text names the target.
THttpExchange PostAndWait(const QNetworkRequest& request, const QByteArray& body,
                          quint32 timeOutMs = ResponseTimeOutMs);
