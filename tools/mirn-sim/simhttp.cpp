// Reading HTTP/1.1 requests and writing responses.
#include "simhttp.h"

namespace mirnsim {

namespace {

const QByteArray CrLf = "\r\n";

// The line must split on single spaces into exactly three parts: a method, a target starting with
// '/' and an HTTP/1.x version. A doubled space adds a part and is rejected.
bool ParseRequestLine(const QByteArray& line, SimRequest& request) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/1."))
        return false;
    request.method = parts[0];
    request.target = parts[1];
    const qsizetype query = request.target.indexOf('?');
    // The path is the target without its query string, taken as Latin-1.
    request.path = QString::fromLatin1(query < 0 ? request.target : request.target.left(query));
    // HTTP/1.1 keeps the connection open by default and HTTP/1.0 does not. The Connection header
    // may change this in ParseHead.
    request.keepAlive = parts[2] != "HTTP/1.0";
    return true;
}

// A line with no colon, or with an empty name (colon first), is rejected. The raw line is kept as
// received, while the name and value are stored trimmed.
bool ParseHeaderLine(const QByteArray& line, SimRequest& request) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    request.headerLines.append(line);
    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

// The head (request line and headers) without its final empty line.
bool ParseHead(const QByteArray& head, SimRequest& request) {
    // Lines are split on '\n' and a trailing '\r' is dropped, so both CRLF and bare LF endings are
    // accepted.
    const QList<QByteArray> lines = head.split('\n');
    if (!ParseRequestLine(lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0), request))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (!ParseHeaderLine(line, request))
            return false;
    }
    // Only "close" or "keep-alive", ignoring case, override the default set from the version; any
    // other value leaves it as it was.
    const QByteArray connection = request.Header("Connection").toLower();
    if (connection == "close")
        request.keepAlive = false;
    else if (connection == "keep-alive")
        request.keepAlive = true;
    return true;
}

// -1: not a valid length.
qint64 BodyLength(const SimRequest& request) {
    const QByteArray text = request.Header("Content-Length");
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 length = text.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// This records the status to answer with and returns Bad, so callers can refuse in a single
// return.
TakeResult Refuse(int status, int& badStatus) {
    badStatus = status;
    return TakeResult::Bad;
}

} // namespace

// The first header with the name wins, matched ignoring case. An absent header and an empty value
// both give an empty array.
QByteArray SimRequest::Header(const QByteArray& name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// The buffer holds the bytes received so far. NeedMore leaves it untouched; Complete removes
// exactly one request from its front, so a following pipelined request stays. For example, a head
// ending at index 40 with Content-Length 3 needs 47 bytes, and bytes from index 47 on remain.
TakeResult TakeHttpRequest(QByteArray& buffer, SimRequest& request, int& badStatus) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // A head still unfinished after MaxHeaderBytes is refused at once, without waiting for its
    // end.
    if (headEnd < 0)
        return buffer.size() > MaxHeaderBytes ? Refuse(431, badStatus) : TakeResult::NeedMore;
    if (headEnd > MaxHeaderBytes)
        return Refuse(431, badStatus);
    // The request is parsed into a local, so the caller's request changes only when the result is
    // Complete.
    SimRequest parsed;
    if (!ParseHead(buffer.left(headEnd), parsed))
        return Refuse(400, badStatus);
    // Any Transfer-Encoding is refused, so the body length always comes from Content-Length.
    if (!parsed.Header("Transfer-Encoding").isEmpty())
        return Refuse(501, badStatus);
    const qint64 length = BodyLength(parsed);
    if (length < 0)
        return Refuse(400, badStatus);
    if (length > MaxRequestBodyBytes)
        return Refuse(413, badStatus);
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < length)
        return TakeResult::NeedMore;
    parsed.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    request = std::move(parsed);
    return TakeResult::Complete;
}

// A status not listed here still gets the generic phrase "Status".
QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Content-Length always matches the body, and the Connection header tells the client whether the
// server will keep the connection open.
QByteArray FormatHttpResponse(const SimReply& reply, bool keepAlive) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) + CrLf;
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + CrLf;
    for (const auto& [name, value] : reply.extraHeaders)
        out += name + ": " + value + CrLf;
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + CrLf;
    out += QByteArray(keepAlive ? "Connection: keep-alive" : "Connection: close") + CrLf;
    return out + CrLf + reply.body;
}

// Only the head is built here, so the large body can be sent separately. The connection is always
// closed; without Content-Length, the close is the only way the client can tell where the body
// ends.
QByteArray OversizeHead(const SimReply& reply) {
    QByteArray out = "HTTP/1.1 200 OK" + CrLf + "Content-Type: " + reply.contentType + CrLf;
    if (reply.declareLength)
        out += "Content-Length: " + QByteArray::number(reply.oversizeBytes) + CrLf;
    return out + "Connection: close" + CrLf + CrLf;
}

// The body is a valid success envelope padded with 'x' to reach size bytes. When size is smaller
// than the envelope itself, the padding is 0 and the body is longer than size.
QByteArray OversizeBody(qint64 size) {
    const QByteArray head = R"({"success":true,"result":{"totalCount":0,"items":[],"pad":")";
    const QByteArray tail = R"("}})";
    const qint64 pad = qMax<qint64>(0, size - head.size() - tail.size());
    return head + QByteArray(pad, 'x') + tail;
}

} // namespace mirnsim
