#include "uPostLandLine.h"

#include "config/JexGLB.h"
#include "httppost.h"
#include "jsontext.h"
#include "util/ansi.h"

#include <QNetworkRequest>
#include <QUrl>

#include <exception>

namespace {

const QString Blanks = QStringLiteral("      ");
const QString Hidden = QStringLiteral("*****");

// Hides the password (also one written into the base address) and the current ticket in a
// text that came from outside, before it becomes a message that may be shown or logged.
QString Redacted(QString text) {
    const QUrl base(GLbUrlWeb);
    const QString secrets[] = {GlbPassword, base.password(), base.password(QUrl::FullyEncoded),
                               GlbToken};
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, Hidden);
    }
    return text;
}

QNetworkRequest JsonRequest(const QString& address) {
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// "Name: value" or "Name:value". Control characters in the value are dropped, so a value
// (a ticket from the service) can never start another header line.
void AddHeaderLine(QNetworkRequest& request, const QString& line) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return;
    QString value = line.mid(colon + 1);
    value.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
    while (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    request.setRawHeader(ToAnsi(line.left(colon).trimmed()), ToAnsi(value));
}

QJsonObject ParsedOrEmpty(const QString& text) {
    QJsonObject root;
    QString ignored;
    ParseJsonObject(text, root, ignored);
    return root;
}

// ---- The login ------------------------------------------------------------------------------

bool FailLogin(QString& ExMsg, const QString& message) {
    GlbToken.clear();
    ExMsg = message; // after the clear: ExMsg may be GlbToken
    return false;
}

QString NotRespondingMessage() {
    return Redacted(Blanks +
                    QStringLiteral("Error in Getoken (ID) : MIRN server is not responding. "
                                   "(User name: ") +
                    GlbUserName + QStringLiteral(", URL: ") + GLbUrlWeb + QLatin1Char(')'));
}

QString GeneralLoginMessage(const QString& why) {
    return QStringLiteral("Exception Error in GetToken (general) : ") + Redacted(why);
}

// The error body of an HTTP error status: message, "; " and details; empty without either.
QString HttpLoginMessage(const QByteArray& body) {
    const QJsonObject root = ParsedOrEmpty(ResponseText(body));
    QString text =
        HasJsonMember(root, u"error.message") ? JsonMemberText(root, u"error.message") : QString();
    if (HasJsonMember(root, u"error.details")) {
        if (!text.trimmed().isEmpty())
            text += QStringLiteral("; ");
        text += JsonMemberText(root, u"error.details");
    }
    if (text.trimmed().isEmpty())
        return text;
    return Redacted(Blanks + QStringLiteral("Error message in Getoken (Http): ") + text);
}

bool TakeTicket(const THttpExchange& exchange, QString& ExMsg) {
    switch (exchange.Outcome) {
    case THttpOutcome::TimedOut:
    case THttpOutcome::NoResponse:
        return FailLogin(ExMsg, NotRespondingMessage());
    case THttpOutcome::ProtocolError:
    case THttpOutcome::OtherError:
        return FailLogin(ExMsg, GeneralLoginMessage(exchange.ErrorText));
    case THttpOutcome::Answered:
        break;
    }
    if (exchange.Status >= 400)
        return FailLogin(ExMsg, HttpLoginMessage(exchange.Body));
    const QString text = ResponseText(exchange.Body);
    const QJsonObject root = ParsedOrEmpty(text);
    if (!text.toLower().contains(QLatin1String("ticket")) || !HasJsonMember(root, u"result.ticket"))
        return FailLogin(ExMsg, Blanks + QStringLiteral("Error: Token Not Found"));
    GlbToken = JsonMemberText(root, u"result.ticket");
    return true;
}

// ---- The list requests ----------------------------------------------------------------------

struct TListKind {
    const char* Path;
    const char* Routine;
    bool WithDetails; // the failure message adds ",Details:" and error.details
};

constexpr TListKind LandLineList{LandLineApiPath, "GetLandLineDataRtn", false};
constexpr TListKind GpsPatrolList{GpsPatrolApiPath, "GetGpsPatrolRtn", true};

bool FailList(QString& pageText, const QString& message) {
    pageText = message;
    return false;
}

QString ExceptionMessage(const TListKind& list, const char* kind, const QString& why) {
    return QStringLiteral("Exception Error in %1 (%2) : ")
               .arg(QLatin1String(list.Routine), QLatin1String(kind)) +
           Redacted(why);
}

// Judges the answer by its "success" member; the HTTP status is not consulted.
bool JudgeList(const TListKind& list, const THttpExchange& exchange, QString& pageText) {
    switch (exchange.Outcome) {
    case THttpOutcome::TimedOut:
        return FailList(pageText, QStringLiteral("NetWork TimeOut"));
    case THttpOutcome::ProtocolError:
        return FailList(pageText, ExceptionMessage(list, "Http", exchange.ErrorText));
    case THttpOutcome::NoResponse:
    case THttpOutcome::OtherError:
        return FailList(pageText, ExceptionMessage(list, "General", exchange.ErrorText));
    case THttpOutcome::Answered:
        break;
    }
    QJsonObject root;
    QString error;
    if (!ParseJsonObject(ResponseText(exchange.Body), root, error))
        return FailList(pageText, ExceptionMessage(list, "General", error));
    if (JsonMemberText(root, u"success")
            .trimmed()
            .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        pageText = JsonMemberText(root, u"result");
        return true;
    }
    QString message = JsonMemberText(root, u"error.message");
    if (list.WithDetails)
        message += QStringLiteral(",Details:") + JsonMemberText(root, u"error.details");
    return FailList(pageText, Redacted(message));
}

// A fresh login, then the list request with its ticket.
bool ListRequest(const TuUpdateJexWeb& web, const TListKind& list, const QString& APIUrl,
                 const QString& maxResultCount, const QString& lastID, const QString& skipCount,
                 QString& pageText) {
    try {
        GlbToken.clear();
        if (!GetToken(GlbToken))
            return FailList(pageText, GlbToken);
        QNetworkRequest request = JsonRequest(APIUrl + QLatin1String(list.Path));
        QStringList headerLines;
        web.ConstructHeader(nullptr, QStringLiteral("POST"), headerLines);
        for (const QString& line : headerLines)
            AddHeaderLine(request, line);
        const QString body = web.MakeEmpLogin(lastID, maxResultCount, skipCount, {}, {});
        return JudgeList(list, PostAndWait(request, ToAnsi(body)), pageText);
    } catch (const std::exception& e) {
        return FailList(pageText,
                        ExceptionMessage(list, "General", QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

bool GetToken(QString& ExMsg) {
    ExMsg.clear();
    GlbToken.clear(); // no earlier ticket or message outlives a new login
    try {
        const QString body = MakeLoginBody(GlbUserName, GlbPassword, GlbTencyName);
        return TakeTicket(
            PostAndWait(JsonRequest(GLbUrlWeb + QLatin1String(LoginApiPath)), ToAnsi(body)), ExMsg);
    } catch (const std::exception& e) {
        return FailLogin(ExMsg, GeneralLoginMessage(QString::fromLocal8Bit(e.what())));
    }
}

QString MakeLoginBody(const QString& UserName, const QString& Password, const QString& TencyName) {
    return AsciiJson({{QStringLiteral("tenancyName"), TencyName},
                      {QStringLiteral("usernameOrEmailAddress"), UserName},
                      {QStringLiteral("password"), Password}});
}

bool TuUpdateJexWeb::GetLandLineDataRtn(const QString& APIUrl, const QString& maxResultCount,
                                        const QString& lastID, const QString& skipCount,
                                        QString& sLandLindData) {
    return ListRequest(*this, LandLineList, APIUrl, maxResultCount, lastID, skipCount,
                       sLandLindData);
}

bool TuUpdateJexWeb::GetGpsPatrolRtn(const QString& APIUrl, const QString& maxResultCount,
                                     const QString& lastID, const QString& skipCount,
                                     QString& sGpsPatrolData) {
    return ListRequest(*this, GpsPatrolList, APIUrl, maxResultCount, lastID, skipCount,
                       sGpsPatrolData);
}

QString TuUpdateJexWeb::MakeEmpLogin(const QString& lastID, const QString& imaxResultCount,
                                     const QString& iskipCount, const QString& /*sDt*/,
                                     const QString& /*Edt*/) const {
    return AsciiJson({{QStringLiteral("lastDwlId"), lastID},
                      {QStringLiteral("maxResultCount"), imaxResultCount},
                      {QStringLiteral("skipCount"), iskipCount}});
}

void TuUpdateJexWeb::ConstructHeader(QObject* /*Sender*/, const QString& /*Method*/,
                                     QStringList& Headers) const {
    Headers.append(QStringLiteral("charset: UTF-8"));
    Headers.append(QStringLiteral("Authorization:bearer ") + GlbToken);
}

bool GetLandLineCall(const QString& APIUrl, const QString& maxResultCount, const QString& lastID,
                     const QString& skipCount, QString& sLandLindData) {
    TuUpdateJexWeb web; // one per request
    return web.GetLandLineDataRtn(APIUrl, maxResultCount, lastID, skipCount, sLandLindData);
}

bool GetGpsPatrol(const QString& APIUrl, const QString& maxResultCount, const QString& lastID,
                  const QString& skipCount, QString& sGpsPatrolData) {
    TuUpdateJexWeb web;
    return web.GetGpsPatrolRtn(APIUrl, maxResultCount, lastID, skipCount, sGpsPatrolData);
}
