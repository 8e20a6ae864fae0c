// The simulated service: login, lists, pages and faults.
#include "simservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace mirnsim {

namespace {

const QString TargetLogin = QStringLiteral("login");
const QString TargetLandLine = QStringLiteral("landLine");
const QString TargetGpsPatrol = QStringLiteral("gpsPatrol");

// The names CheckFault accepts; "lists" and "any" are groups that FaultApplies expands.
const QStringList FaultTargets = {TargetLogin, TargetLandLine, TargetGpsPatrol,
                                  QStringLiteral("lists"), QStringLiteral("any")};
// Every kind here is answered by BodyFaultReply or FaultReply; "oversize" is FaultReply's last
// branch.
const QStringList FaultKinds = {
    QStringLiteral("httpError"), QStringLiteral("notSuccess"), QStringLiteral("notJson"),
    QStringLiteral("emptyBody"), QStringLiteral("noResult"),   QStringLiteral("delay"),
    QStringLiteral("drop"),      QStringLiteral("badHttp"),    QStringLiteral("oversize"),
    QStringLiteral("redirect"),  QStringLiteral("reply")};

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

SimReply JsonReply(int status, const QByteArray& body) {
    SimReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

QByteArray SuccessBody(const QJsonValue& result) {
    return Compact({{QStringLiteral("success"), true},
                    {QStringLiteral("result"), result},
                    {QStringLiteral("error"), QJsonValue::Null},
                    {QStringLiteral("unAuthorizedRequest"), false}});
}

// Exact, case-sensitive match on the path without its query; an empty result makes Handle answer
// 404.
QString TargetOf(const QString& path) {
    if (path == QLatin1String(LoginPath))
        return TargetLogin;
    if (path == QLatin1String(LandLinePath))
        return TargetLandLine;
    if (path == QLatin1String(GpsPatrolPath))
        return TargetGpsPatrol;
    return QString();
}

// times 0 means used up; a negative count never runs out. "lists" matches every target but login,
// i.e. landLine and gpsPatrol.
bool FaultApplies(const SimFault& fault, const QString& target) {
    if (fault.times == 0)
        return false;
    if (fault.target == QLatin1String("any") || fault.target == target)
        return true;
    return fault.target == QLatin1String("lists") && target != TargetLogin;
}

// A member that the client sends as text (a number is taken too).
QString TextMember(const QJsonObject& body, const QString& name) {
    // A whole number becomes its digits, e.g. 42 gives "42"; toInteger yields 0 for a non-whole
    // number. A value that is neither text nor a number gives an empty string.
    const QJsonValue value = body.value(name);
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

// -1 when the member is not a whole number of at least 0; fallback when it is missing.
int CountMember(const QJsonObject& body, const QString& name, int fallback) {
    // Numbers go through toInteger(-1), so 2.5 gives -1 and is refused. Text is parsed, so "25"
    // gives 25. A boolean, an array or a value above the int range also gives -1.
    const QJsonValue value = body.value(name);
    if (value.isUndefined() || value.isNull())
        return fallback;
    bool ok = value.isDouble();
    const qint64 number = ok ? value.toInteger(-1) : TextMember(body, name).toLongLong(&ok);
    return ok && number >= 0 && number <= std::numeric_limits<int>::max() ? int(number) : -1;
}

// Header names, values and lines are read as Latin-1 and the body as UTF-8.
QJsonObject RequestRecord(const SimRequest& request) {
    QJsonArray headers, lines;
    for (const auto& [name, value] : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    for (const QByteArray& line : request.headerLines)
        lines.append(QString::fromLatin1(line));
    return {{QStringLiteral("method"), QString::fromLatin1(request.method)},
            {QStringLiteral("path"), request.path},
            {QStringLiteral("headers"), headers},
            {QStringLiteral("headerLines"), lines},
            {QStringLiteral("body"), QString::fromUtf8(request.body)}};
}

// Only a member of the expected JSON type overrides a field; anything else keeps SimFault's
// default. bodyBase64 is read after body, so it wins when both are given.
void ApplyFaultMember(const QJsonObject& object, SimFault& fault) {
    auto text = [&](const char* name, QString& field) {
        if (object.value(QLatin1String(name)).isString())
            field = object.value(QLatin1String(name)).toString();
    };
    // The double is cast to the field's own type, int or qint64.
    auto whole = [&](const char* name, auto& field) {
        if (object.value(QLatin1String(name)).isDouble())
            field = static_cast<std::decay_t<decltype(field)>>(
                object.value(QLatin1String(name)).toInteger());
    };
    text("message", fault.message);
    text("details", fault.details);
    text("location", fault.location);
    whole("status", fault.status);
    whole("delayMs", fault.delayMs);
    whole("bytes", fault.bytes);
    whole("times", fault.times);
    if (object.value(QStringLiteral("body")).isString())
        fault.body = object.value(QStringLiteral("body")).toString().toUtf8();
    if (object.value(QStringLiteral("bodyBase64")).isString()) // bytes that are not UTF-8
        fault.body = QByteArray::fromBase64(
            object.value(QStringLiteral("bodyBase64")).toString().toLatin1());
    if (object.value(QStringLiteral("contentType")).isString())
        fault.contentType = object.value(QStringLiteral("contentType")).toString().toUtf8();
    if (object.value(QStringLiteral("declareLength")).isBool())
        fault.declareLength = object.value(QStringLiteral("declareLength")).toBool();
}

// The faults that only choose a status and a body; nothing for the others.
std::optional<SimReply> BodyFaultReply(const SimFault& fault) {
    // A status of 0 or below means the kind's own status, e.g. 500 for httpError.
    auto statusOr = [&](int fallback) { return fault.status > 0 ? fault.status : fallback; };
    if (fault.kind == QLatin1String("httpError"))
        return JsonReply(statusOr(500), ErrorBody(fault.message, fault.details));
    if (fault.kind == QLatin1String("notSuccess"))
        return JsonReply(statusOr(200), ErrorBody(fault.message, fault.details));
    if (fault.kind == QLatin1String("emptyBody"))
        return JsonReply(statusOr(200), QByteArray());
    if (fault.kind == QLatin1String("noResult"))
        return JsonReply(statusOr(200), Compact({{QStringLiteral("success"), true}}));
    SimReply reply;
    if (fault.kind == QLatin1String("notJson")) {
        reply = JsonReply(statusOr(200), "<html><body>Service is starting</body></html>");
        reply.contentType = "text/html";
        return reply;
    }
    if (fault.kind == QLatin1String("reply")) {
        reply = JsonReply(statusOr(200), fault.body);
        reply.contentType = fault.contentType;
        return reply;
    }
    return std::nullopt;
}

// Checks only the target and kind names; numeric fields are not checked here.
bool CheckFault(const SimFault& fault, QString& error) {
    if (!FaultTargets.contains(fault.target)) {
        error = QStringLiteral("unknown fault target \"%1\" (one of: %2)")
                    .arg(fault.target, FaultTargets.join(QStringLiteral(", ")));
        return false;
    }
    if (!FaultKinds.contains(fault.kind)) {
        error = QStringLiteral("unknown fault kind \"%1\" (one of: %2)")
                    .arg(fault.kind, FaultKinds.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

} // namespace

// code is always 0; only the message and details vary.
QJsonObject ErrorEnvelope(const QString& message, const QString& details) {
    const QJsonObject error{{QStringLiteral("code"), 0},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("details"), details}};
    return {{QStringLiteral("success"), false},
            {QStringLiteral("result"), QJsonValue::Null},
            {QStringLiteral("error"), error},
            {QStringLiteral("unAuthorizedRequest"), false}};
}

QByteArray ErrorBody(const QString& message, const QString& details) {
    return Compact(ErrorEnvelope(message, details));
}

// fault is written only on success. A missing target or kind is read as an empty string, which
// CheckFault refuses.
bool FaultFromJson(const QJsonObject& object, SimFault& fault, QString& error) {
    SimFault read;
    read.target = object.value(QStringLiteral("target")).toString();
    read.kind = object.value(QStringLiteral("kind")).toString();
    ApplyFaultMember(object, read);
    if (!CheckFault(read, error))
        return false;
    fault = read;
    return true;
}

// One VALUE fills status (capped at 999), delayMs and bytes together, and each kind reads only its
// own field. E.g. "landLine:delay:5000" gives delayMs 5000, and "any:httpError:503" gives status
// 503.
bool FaultFromArgument(const QString& argument, SimFault& fault, QString& error) {
    const QStringList parts = argument.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) {
        error = QStringLiteral("a fault is TARGET:KIND[:VALUE], not \"%1\"").arg(argument);
        return false;
    }
    SimFault read;
    read.target = parts[0];
    read.kind = parts[1];
    if (!CheckFault(read, error))
        return false;
    bool ok = true;
    // -1 marks an absent VALUE; a given negative VALUE is refused below.
    const qint64 value = parts.size() == 3 ? parts[2].toLongLong(&ok) : -1;
    if (!ok || (parts.size() == 3 && value < 0)) {
        error = QStringLiteral("the fault's value \"%1\" is not a number").arg(parts[2]);
        return false;
    }
    if (value >= 0) {
        read.status = int(qMin<qint64>(value, 999));
        read.delayMs = int(qMin<qint64>(value, std::numeric_limits<int>::max()));
        read.bytes = value;
    }
    fault = read;
    return true;
}

SimService::SimService(SimData data) : FData(std::move(data)) {}

// Control paths are neither recorded nor subject to faults. Every other request is recorded, even
// one answered 404. Faults are checked before the method, so they also hit a GET.
SimReply SimService::Handle(const SimRequest& request) {
    if (request.path.startsWith(QLatin1String("/_sim/")))
        return HandleControl(request);
    Record(request);
    const QString target = TargetOf(request.path);
    if (target.isEmpty())
        return JsonReply(404, ErrorBody(QStringLiteral("Not Found"),
                                        QStringLiteral("No resource at ") + request.path));
    if (std::optional<SimReply> faulty = TakeFault(target, request))
        return *faulty;
    return NormalReply(target, request);
}

// Only POST is served; any target other than login and landLine is gpsPatrol.
SimReply SimService::NormalReply(const QString& target, const SimRequest& request) {
    if (request.method != "POST")
        return JsonReply(405, ErrorBody(QStringLiteral("Method Not Allowed"),
                                        QStringLiteral("Use POST for ") + request.path));
    if (target == TargetLogin)
        return HandleLogin(request);
    if (target == TargetLandLine)
        return HandleList(FData.landLineCalls, FShownLandLine, request);
    return HandleList(FData.gpsPatrols, FShownGpsPatrol, request);
}

// Faults are tried in the order they were added, and the first that applies wins. Its count drops
// by one; at 0 it stays in the list but no longer applies, until /_sim/reset.
std::optional<SimReply> SimService::TakeFault(const QString& target, const SimRequest& request) {
    for (SimFault& fault : FFaults) {
        if (!FaultApplies(fault, target))
            continue;
        if (fault.times > 0)
            --fault.times;
        return FaultReply(fault, target, request);
    }
    return std::nullopt;
}

// A delay wraps the normal answer, so a delayed login still issues a ticket; SimConnection does
// the holding. A redirect defaults to 302 and to the request's own path, which sends the client
// back to the same fault.
SimReply SimService::FaultReply(const SimFault& fault, const QString& target,
                                const SimRequest& request) {
    if (std::optional<SimReply> reply = BodyFaultReply(fault))
        return *reply;
    SimReply reply;
    if (fault.kind == QLatin1String("delay")) {
        reply = NormalReply(target, request);
        reply.delayMs = fault.delayMs;
    } else if (fault.kind == QLatin1String("redirect")) {
        reply = JsonReply(fault.status > 0 ? fault.status : 302, QByteArray());
        const QString location = fault.location.isEmpty() ? request.path : fault.location;
        reply.extraHeaders.append({"Location", location.toUtf8()});
    } else if (fault.kind == QLatin1String("drop")) {
        reply.kind = SimReply::Kind::Drop;
    } else if (fault.kind == QLatin1String("badHttp")) {
        reply.kind = SimReply::Kind::Malformed;
    } else {
        reply.kind = SimReply::Kind::Oversize;
        reply.oversizeBytes = fault.bytes;
        reply.declareLength = fault.declareLength;
    }
    return reply;
}

// Tenancy and user name are compared without letter case, the password exactly. A body that is not
// a JSON object is read as an empty object.
SimReply SimService::HandleLogin(const SimRequest& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const SimAccount& account = FData.account;
    const bool known = TextMember(body, QStringLiteral("tenancyName"))
                               .compare(account.tenancyName, Qt::CaseInsensitive) == 0 &&
                       TextMember(body, QStringLiteral("usernameOrEmailAddress"))
                               .compare(account.userName, Qt::CaseInsensitive) == 0 &&
                       TextMember(body, QStringLiteral("password")) == account.password;
    if (!known)
        return JsonReply(401, ErrorBody(QStringLiteral("Login failed!"),
                                        QStringLiteral("Invalid user name or password")));
    return JsonReply(200, SuccessBody(QJsonObject{{QStringLiteral("ticket"), IssueTicket()}}));
}

// With a trickle n, shown starts at n items and grows by n whenever an answer reaches the page's
// total, capped at the list's size. E.g. with n 5 and 12 items, shown goes 5, 10, 12. shown is
// kept per list and /_sim/reset leaves it unchanged.
SimReply SimService::HandleList(const QJsonArray& all, qsizetype& shown,
                                const SimRequest& request) {
    if (!Authorized(request)) {
        QJsonObject envelope =
            ErrorEnvelope(QStringLiteral("Current user did not login to the application!"),
                          QStringLiteral("A bearer ticket from /api/Login is needed"));
        envelope[QStringLiteral("unAuthorizedRequest")] = true;
        return JsonReply(401, Compact(envelope));
    }
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    const QJsonObject body = document.object();
    const int maxResultCount = CountMember(body, QStringLiteral("maxResultCount"), 10);
    const int skipCount = CountMember(body, QStringLiteral("skipCount"), 0);
    // A body that is not an object still yields the defaults 10 and 0 above, but is refused here.
    if (!document.isObject() || maxResultCount < 0 || skipCount < 0)
        return JsonReply(400, ErrorBody(QStringLiteral("Your request is not valid!"),
                                        QStringLiteral("The body must be a JSON object with "
                                                       "whole-number maxResultCount and "
                                                       "skipCount")));
    const QString lastDwlId = TextMember(body, QStringLiteral("lastDwlId"));
    if (FTrickle <= 0)
        return JsonReply(200, SuccessBody(PageAfter(all, lastDwlId, maxResultCount, skipCount)));
    if (shown == 0)
        shown = qMin<qsizetype>(FTrickle, all.size());
    QJsonArray items;
    for (qsizetype i = 0; i < shown; ++i)
        items.append(all.at(i));
    const QJsonObject page = PageAfter(items, lastDwlId, maxResultCount, skipCount);
    // Growth happens only when this answer's items plus skipCount reach totalCount, i.e. the
    // client has read up to the last item shown.
    if (page.value(QStringLiteral("items")).toArray().size() + skipCount >=
        page.value(QStringLiteral("totalCount")).toInt())
        shown = qMin<qsizetype>(shown + FTrickle, all.size());
    return JsonReply(200, SuccessBody(page));
}

// The scheme is compared without letter case. The ticket must be one this service issued; "Bearer"
// with no blank gives an empty ticket.
bool SimService::Authorized(const SimRequest& request) const {
    const QString value = QString::fromLatin1(request.Header("Authorization"));
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    const QString scheme = blank < 0 ? value : value.left(blank);
    const QString ticket = blank < 0 ? QString() : value.mid(blank + 1).trimmed();
    return scheme.compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0 &&
           FIssuedTickets.contains(ticket);
}

// The account's fixed ticket is used when set, otherwise a new UUID as 32 hex digits. Issued
// tickets are kept for the whole run, and /_sim/reset does not clear them.
QString SimService::IssueTicket() {
    const QString ticket =
        FData.account.ticket.value_or(QUuid::createUuid().toString(QUuid::Id128));
    FIssuedTickets.insert(ticket);
    return ticket;
}

// The records hold at most MaxRecordedRequests entries, and the oldest is dropped to make room.
void SimService::Record(const SimRequest& request) {
    if (FRequests.size() >= MaxRecordedRequests)
        FRequests.removeFirst();
    FRequests.append(RequestRecord(request));
}

SimReply SimService::HandleControl(const SimRequest& request) {
    // mid(6) removes the six characters of "/_sim/", e.g. "/_sim/reset" gives "reset".
    const QString what = request.path.mid(6);
    const QByteArray ok = Compact({{QStringLiteral("ok"), true}});
    if (what == QLatin1String("requests") && request.method == "GET")
        return JsonReply(200, QJsonDocument(FRequests).toJson(QJsonDocument::Compact));
    // Clears faults and records, but not issued tickets or trickle progress.
    if (what == QLatin1String("reset") && request.method == "POST") {
        FFaults.clear();
        FRequests = QJsonArray();
        return JsonReply(200, ok);
    }
    // The release itself happens in SimConnection::Dispatch, which sees releaseHeld.
    if (what == QLatin1String("release") && request.method == "POST") {
        SimReply reply = JsonReply(200, ok);
        reply.releaseHeld = true;
        return reply;
    }
    if (what == QLatin1String("faults") && request.method == "POST")
        return AddFaults(request.body);
    return JsonReply(404, ErrorBody(QStringLiteral("Not Found"),
                                    QStringLiteral("No control at ") + request.path));
}

// All or nothing: one bad fault refuses the whole list and adds none. A body that is not an array
// is read as one object, and an array element that is not an object is read as an empty object,
// which CheckFault refuses.
SimReply SimService::AddFaults(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonArray list = document.isArray() ? document.array() : QJsonArray{document.object()};
    QList<SimFault> faults;
    for (const QJsonValue& value : list) {
        SimFault fault;
        QString error;
        if (!FaultFromJson(value.toObject(), fault, error))
            return JsonReply(400, ErrorBody(QStringLiteral("Bad fault"), error));
        faults.append(fault);
    }
    FFaults += faults;
    return JsonReply(200, Compact({{QStringLiteral("ok"), true}}));
}

} // namespace mirnsim
