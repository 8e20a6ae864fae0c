// The simulator's HTTP/1.1 requests and responses.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace mirnsim {

// One HTTP/1.1 request as it arrived.
struct SimRequest {
    QByteArray method;
    QByteArray target;                            // as on the request line, query included
    QString path;                                 // the target without its query
    QList<QByteArray> headerLines;                // as received, without the line end
    QList<QPair<QByteArray, QByteArray>> headers; // name and value without surrounding blanks
    QByteArray body;
    bool keepAlive = true;

    // The value of the first header of that name (letter case ignored); empty when none.
    QByteArray Header(const QByteArray& name) const;
};

// Limits that keep a client from filling the simulator's memory.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;
constexpr qsizetype MaxRequestBodyBytes = 1024 * 1024;

enum class TakeResult { NeedMore, Complete, Bad };

// Takes one complete request (Content-Length body) off the front of buffer. Bad: the request
// cannot be served; badStatus is the status to answer with, and the connection ends.
TakeResult TakeHttpRequest(QByteArray& buffer, SimRequest& request, int& badStatus);

// What the simulator sends back for one request.
struct SimReply {
    enum class Kind {
        Answer,    // status, headers and body
        Drop,      // the connection is closed without an answer
        Malformed, // bytes that are not an HTTP response, then the connection is closed
        Oversize,  // a JSON body of oversizeBytes bytes, then the connection is closed
    };
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    int delayMs = 0;
    qint64 oversizeBytes = 0;
    bool declareLength = true; // the oversize body's length is announced
    bool releaseHeld = false;  // answer every held (delayed) reply now
};

QByteArray ReasonPhrase(int status);

// The status line, headers and body of an Answer reply.
QByteArray FormatHttpResponse(const SimReply& reply, bool keepAlive);

// The status line and headers of an Oversize reply, and its body: a valid JSON envelope of
// exactly size bytes, so that only a size limit keeps a client from taking it.
QByteArray OversizeHead(const SimReply& reply);
QByteArray OversizeBody(qint64 size);

} // namespace mirnsim
