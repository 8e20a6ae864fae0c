// The web service protocol: login, list requests, pages and their failures.
#include "uPostLandLine.h"

#include "config/JexGLB.h"
#include "httppost.h"
#include "jsontext.h"
#include "util/ansi.h"

#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <utility>

namespace {

const QString Blanks = QStringLiteral("      ");
const QString Hidden = QStringLiteral("*****");

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Replaces every whole occurrence of the secret: one that is not part of a longer word, so a
// short password never masks the letters of other words.
void MaskWholeValue(QString& text, const QString& secret) {
    if (secret.isEmpty())
        return;
    const bool wordStart = IsWordChar(secret.front());
    const bool wordEnd = IsWordChar(secret.back());
    qsizetype from = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(secret, from)) >= 0) {
        const qsizetype end = at + secret.size();
        const bool whole = (at == 0 || !wordStart || !IsWordChar(text[at - 1])) &&
                           (end == text.size() || !wordEnd || !IsWordChar(text[end]));
        if (!whole) {
            from = at + 1;
            continue;
        }
        text.replace(at, secret.size(), Hidden);
        from = at + Hidden.size();
    }
}

// A secret as the request bodies carry it: the content of a JSON string.
QString JsonForm(const QString& secret) {
    const QString object = AsciiJson({{QStringLiteral("v"), secret}});
    return object.mid(6, object.size() - 8); // inside {"v":" ... "}
}

// The base address's password where an address shows it ("user:password@host").
QString WithoutAddressPassword(QString text) {
    const QUrl base(GLbUrlWeb);
    for (const QString& password : {base.password(), base.password(QUrl::FullyEncoded)}) {
        if (!password.isEmpty())
            text.replace(QLatin1Char(':') + password + QLatin1Char('@'),
                         QLatin1Char(':') + Hidden + QLatin1Char('@'));
    }
    return text;
}

// Keeps the secrets out of a text that came from the server or the HTTP client before it
// becomes a message that may be shown or logged: such a text can only repeat what the
// requests carried (the login body with the password, the address, the Authorization header
// with the ticket) or the ticket itself, so only those values are masked, each where it
// stands whole.
QString Redacted(const QString& text) {
    QStringList secrets{GlbPassword, JsonForm(GlbPassword), GlbToken, JsonForm(GlbToken)};
    secrets.removeDuplicates();
    QString result = WithoutAddressPassword(text);
    for (const QString& secret : std::as_const(secrets))
        MaskWholeValue(result, secret);
    return result;
}

QNetworkRequest JsonRequest(const QString& address) {
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect is never followed: the login's body holds the password and a list request
    // the ticket, and neither may go anywhere but the configured address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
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
    return Blanks +
           QStringLiteral("Error in Getoken (ID) : MIRN server is not responding. (User name: ") +
           GlbUserName + QStringLiteral(", URL: ") + WithoutAddressPassword(GLbUrlWeb) +
           QLatin1Char(')');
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
    return Blanks + QStringLiteral("Error message in Getoken (Http): ") + Redacted(text);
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
    QString message = Redacted(JsonMemberText(root, u"error.message"));
    if (list.WithDetails)
        message += QStringLiteral(",Details:") + Redacted(JsonMemberText(root, u"error.details"));
    return FailList(pageText, message);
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
