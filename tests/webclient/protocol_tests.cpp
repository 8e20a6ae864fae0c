// Tests of the web service protocol.
#include "webclient_fixture.h"

#include "config/JexGLB.h"
#include "manual_clock.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "util/ansi.h"
#include "webclient/mirnrecs.h"
#include "webclient/uPostLandLine.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>

#include <algorithm>
#include <functional>

namespace {

using TListCall =
    std::function<bool(const QString&, const QString&, const QString&, const QString&, QString&)>;

// Ties a name shown by SCOPED_TRACE to the list call under test and to the path its second request
// must reach, so one loop can put both lists through the same checks.
struct TListUnderTest {
    const char* name;
    TListCall call;
    QString path;
};

// Tests tell the two entries apart by comparing path with LandLineApiPath, so these paths must
// stay different from each other.
const TListUnderTest Lists[] = {
    {"land-line", GetLandLineCall, QString::fromLatin1(LandLineApiPath)},
    {"mobile", GetGpsPatrol, QString::fromLatin1(GpsPatrolApiPath)},
};

// Takes the extra members in more, then sets target and kind, which overwrite any member of the
// same name. For example, Fault("login", "drop") gives {"target":"login","kind":"drop"}.
QJsonObject Fault(const QString& target, const QString& kind, QJsonObject more = {}) {
    more.insert(QStringLiteral("target"), target);
    more.insert(QStringLiteral("kind"), kind);
    return more;
}

// The body is decoded as UTF-8 into a JSON string, so bytes that are not UTF-8 would not reach the
// simulator unchanged; the single-byte test sends bodyBase64 through Fault instead.
QJsonObject Reply(const QString& target, int status, const QByteArray& body) {
    return Fault(
        target, QStringLiteral("reply"),
        {{QStringLiteral("status"), status}, {QStringLiteral("body"), QString::fromUtf8(body)}});
}

QString NotRespondingMessage(const QString& url) {
    return QStringLiteral("      Error in Getoken (ID) : MIRN server is not responding. "
                          "(User name: mirn.user, URL: ") +
           url + QLatin1Char(')');
}

// Compares a message (or its start) and shows at most 300 characters of it on failure: a
// wrongly accepted oversize body would otherwise fill the log.
::testing::AssertionResult TextMatches(const QString& actual, const QString& expected,
                                       bool prefixOnly) {
    // With prefixOnly, any actual text that begins with expected passes, so a case that fixes only
    // the start of a message leaves the rest free.
    if (prefixOnly ? actual.startsWith(expected) : actual == expected)
        return ::testing::AssertionSuccess();
    // Only the actual text is cut to 300 characters, with "..." added when it was longer. The
    // expected text is always printed whole.
    return ::testing::AssertionFailure()
           << "got \"" << actual.left(300).toStdString() << (actual.size() > 300 ? "..." : "")
           << "\", expected " << (prefixOnly ? "a start of " : "") << "\"" << expected.toStdString()
           << '"';
}

// Trusts one more certificate authority for the life of the object.
class ScopedTrust {
public:
    // Reads the current default before changing it so the destructor can put it back. The new
    // default is that copy plus the authorities read from the file.
    explicit ScopedTrust(const QString& certificateFile)
        : FPrevious(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = FPrevious;
        trusting.addCaCertificates(certificateFile);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // Runs on every exit from the scope, including a failed ASSERT that returns from the test
    // body. This keeps later tests from inheriting the extra trust.
    ~ScopedTrust() { QSslConfiguration::setDefaultConfiguration(FPrevious); }
    // A copy would restore the saved default when it is destroyed, which could happen while the
    // original still expects the trust to hold.
    ScopedTrust(const ScopedTrust&) = delete;
    ScopedTrust& operator=(const ScopedTrust&) = delete;

private:
    // The process-wide default TLS configuration as it was before this object added its
    // certificate authority.
    QSslConfiguration FPrevious;
};

// A self-signed certificate for 127.0.0.1; false when it cannot be made.
bool MakeCertificate(const QString& openssl, const TempFolder& folder) {
    QProcess process; // its chatter stays in the process's own buffers
    process.start(openssl,
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", folder.FilePath("key.pem"), "-out",
                   folder.FilePath("cert.pem"), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    // Waits up to 30 s. A timeout, a crash or a nonzero exit code all give false; whether the two
    // files exist is not checked here.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool IsAscii(const QString& text) {
    // Checks each UTF-16 unit, so any character at or above 0x80 fails, including each half of a
    // surrogate pair. An empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

// Each list call must send exactly two POSTs, the login and then the list. Their bodies, headers
// and the returned page are all checked.
TEST_F(MirnWebTest, LoginAndListRequestsGoOutAsTheServiceExpects) {
    for (const TListUnderTest& list : Lists) {
        SCOPED_TRACE(list.name);
        // Reset comes before each iteration because the request count at 115 must include only
        // this call.
        ASSERT_TRUE(Sim().Reset());
        QString page;
        // The count "100", last id "1" and skip "0" must come back in the request body as
        // maxResultCount, lastDwlId and skipCount (checked at 132). On failure, page is printed
        // with the message it holds.
        ASSERT_TRUE(list.call(GLbUrlWeb, QStringLiteral("100"), QStringLiteral("1"),
                              QStringLiteral("0"), page))
            << page.toStdString();

        const QJsonArray requests = Sim().Requests();
        ASSERT_EQ(requests.size(), 2);
        // The first recorded request must be the login; the list request depends on the ticket it
        // returns.
        const QJsonObject login = requests[0].toObject();
        EXPECT_EQ(login.value("method").toString(), "POST");
        EXPECT_EQ(login.value("path").toString(), "/api/Login");
        EXPECT_EQ(BodyOf(login), QJsonObject({{"tenancyName", TencyName},
                                              {"usernameOrEmailAddress", UserName},
                                              {"password", Password}}));
        // Compact, and plain ASCII whatever the password holds.
        EXPECT_FALSE(login.value("body").toString().contains(QLatin1Char('\n')));
        // Any non-ASCII character in the login body must be sent escaped, not as raw bytes.
        EXPECT_TRUE(IsAscii(login.value("body").toString()));
        EXPECT_EQ(HeaderOf(login, "User-Agent"), "Mozilla/5.0");
        EXPECT_EQ(HeaderOf(login, "Content-Type"), "application/json");
        // The login goes out before any ticket exists, so it must carry no Authorization header.
        EXPECT_EQ(HeaderOf(login, "Authorization"), "<none>");

        const QJsonObject request = requests[1].toObject();
        EXPECT_EQ(request.value("method").toString(), "POST");
        EXPECT_EQ(request.value("path").toString(), list.path);
        EXPECT_EQ(BodyOf(request),
                  QJsonObject({{"lastDwlId", "1"}, {"maxResultCount", "100"}, {"skipCount", "0"}}));
        EXPECT_EQ(HeaderOf(request, "User-Agent"), "Mozilla/5.0");
        EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/json");
        // The charset travels as a header of its own, not as a parameter of Content-Type.
        EXPECT_EQ(HeaderOf(request, "charset"), "UTF-8");
        // Without this check, 138 would also pass with an empty ticket, as long as the header held
        // "bearer " followed by nothing.
        EXPECT_FALSE(GlbToken.isEmpty());
        EXPECT_EQ(HeaderOf(request, "Authorization"), "bearer " + GlbToken);

        // The page is the text of "result" (land-line ids after 1; the mobile list has no 1).
        const QJsonObject result = QJsonDocument::fromJson(page.toUtf8()).object();
        // In both lists the simulator answers with a totalCount of 2, whichever items follow.
        EXPECT_EQ(result.value("totalCount").toInt(), 2);
        EXPECT_EQ(PageIds(page), list.path == QLatin1String(LandLineApiPath)
                                     ? QStringList({"2", "3"})
                                     : QStringList({"11", "12"}));
    }
}

// Each last id goes into lastDwlId unchanged: empty, padded with blanks, non-ASCII with a quote,
// and the word null.
TEST_F(MirnWebTest, TheLastIdAndCountsAreSentAsTheyStand) {
    const QString lastIds[] = {QString(), QStringLiteral(" 7 "), QStringLiteral("\u00e9\"x"),
                               QStringLiteral("null")};
    for (const QString& lastId : lastIds) {
        ASSERT_TRUE(Sim().Reset());
        QString page;
        EXPECT_TRUE(
            GetLandLineCall(GLbUrlWeb, QStringLiteral("100"), lastId, QStringLiteral("0"), page));
        const QJsonArray requests = Sim().Requests();
        ASSERT_EQ(requests.size(), 2);
        // The expected value is a JSON string, so "null" must arrive as text and not as JSON null,
        // and " 7 " must keep its blanks.
        EXPECT_EQ(BodyOf(requests[1].toObject()).value("lastDwlId"), QJsonValue(lastId));
        // Unknown ids give everything: the service's answer decides.
        EXPECT_EQ(PageIds(page), QStringList({"1", "2", "3"}));
    }
}

// The login address comes from GLbUrlWeb and the list address from the call's first argument. A
// prefix put on either one must show up in the path the simulator sees.
TEST_F(MirnWebTest, EachAddressIsTheBaseAddressFollowedByThePath) {
    // A base address with a path part; the simulator serves nothing under /mirn, so any request
    // sent there gets Not Found.
    const QString prefixed = Sim().BaseUrl() + "/mirn";
    const struct {
        const char* name;
        QString loginBase;
        QString listBase;
        QStringList paths;
        QString message;
    } cases[] = {
        {"login",
         prefixed,
         Sim().BaseUrl(),
         {"/mirn/api/Login"},
         "      Error message in Getoken (Http): Not Found; No resource at /mirn/api/Login"},
        {"list",
         Sim().BaseUrl(),
         prefixed,
         {"/api/Login", "/mirn" + QString::fromLatin1(LandLineApiPath)},
         "Not Found"},
    };
    // In the login case, the login gets a 404, its full message comes back, and no list request
    // follows. In the list case, the login succeeds and only the list request gets the 404, with
    // the bare text "Not Found".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sim().Reset());
        // Set on every pass, so the list case does not reuse the prefixed login base from the case
        // before.
        GLbUrlWeb = c.loginBase;
        QString message;
        EXPECT_FALSE(GetLandLineCall(c.listBase, "100", "", "0", message));
        EXPECT_EQ(message, c.message);
        QStringList paths;
        for (const QJsonValue& request : Sim().Requests())
            paths.append(request.toObject().value("path").toString());
        EXPECT_EQ(paths, c.paths);
    }
}

// Each failed login must make the list call return false and give the case's message. The same
// message must end up in GlbToken, and only the login path must appear among the requests.
TEST_F(MirnWebTest, LoginFailuresGiveTheirMessages) {
    // The shared start of the general-failure message; cases add the reason, or compare only this
    // start.
    const QString general = QStringLiteral("Exception Error in GetToken (general) : ");
    const struct {
        const char* name;
        // An empty fault object selects the wrong-password case at 244.
        QJsonObject fault; // none: a wrong password
        QString message;
        // Set only where the rest of the message is not fixed by the test, as with the redirect
        // loop.
        bool prefixOnly;
    } cases[] = {
        {"refused login",
         {},
         "      Error message in Getoken (Http): Login failed!; Invalid user name or password",
         false},
        {"error without details",
         Reply("login", 500, R"({"success":false,"error":{"message":"Boom","details":null}})"),
         "      Error message in Getoken (Http): Boom", false},
        {"details only",
         Reply("login", 403, R"({"error":{"message":" ","details":"Tenant is passive"}})"),
         "      Error message in Getoken (Http):  Tenant is passive", false},
        {"error body without either member", Reply("login", 500, R"({"success":false})"), "",
         false},
        {"error body not JSON", Reply("login", 502, "Bad gateway"), "", false},
        {"ticket only in an error text",
         Reply("login", 200, R"({"success":false,"error":{"message":"The ticket expired"}})"),
         "      Error: Token Not Found", false},
        {"no ticket", Reply("login", 200, R"({"success":true,"result":{}})"),
         "      Error: Token Not Found", false},
        {"null ticket", Reply("login", 200, R"({"success":true,"result":{"ticket":null}})"),
         "      Error: Token Not Found", false},
        {"dropped connection", Fault("login", "drop"), NotRespondingMessage(Sim().BaseUrl()),
         false},
        {"not an HTTP reply", Fault("login", "badHttp"), NotRespondingMessage(Sim().BaseUrl()),
         false},
        {"redirect loop", Fault("login", "redirect"), general, true},
        {"body too large", Fault("login", "oversize"),
         general + "the response is larger than 16777216 bytes and was not read", false},
        {"password echoed",
         Reply(
             "login", 401,
             QStringLiteral(R"({"error":{"message":"Wrong password %1"}})").arg(Password).toUtf8()),
         "      Error message in Getoken (Http): Wrong password *****", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sim().Reset());
        // Put back on every pass, because a refused-login case sets it to "wrong" and would
        // otherwise spoil the following cases.
        GlbPassword = Password;
        if (c.fault.isEmpty())
            GlbPassword = QStringLiteral("wrong");
        else
            ASSERT_TRUE(Sim().AddFault(c.fault));
        // Prefilled so that cases expecting an empty message show that the call clears it and does
        // not leave the old text.
        QString message = QStringLiteral("left over");
        EXPECT_FALSE(GetLandLineCall(GLbUrlWeb, "100", "", "0", message));
        EXPECT_TRUE(TextMatches(message, c.message, c.prefixOnly));
        // The login's message is handed on, and no list request goes out.
        EXPECT_EQ(GlbToken, message);
        for (const QJsonValue& request : Sim().Requests())
            EXPECT_EQ(request.toObject().value("path").toString(), LoginApiPath);
    }
}

// Neither the password of the login's body nor the ticket of a list request ever follows a
// redirect: the request fails with a message naming where the service wanted it to go.
TEST_F(MirnWebTest, RedirectsAreNotFollowedAndCarryNoCredentials) {
    // A listening port that the simulator never serves. If the client followed a redirect there, a
    // connection would be waiting on it.
    QTcpServer foreign;
    ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost, 0));
    // An absolute address on a different port, so it is another origin than the simulator.
    const QString elsewhere =
        QStringLiteral("http://127.0.0.1:%1/collect").arg(foreign.serverPort());
    const struct {
        const char* name;
        const char* target;
        int status;
        QString location;
        QString shown;
    } cases[] = {
        {"login 302 to another host", "login", 302, elsewhere, elsewhere},
        {"login 307 to another host", "login", 307, elsewhere, elsewhere},
        {"login 307 on the same origin", "login", 307, "/api/Login2", GLbUrlWeb + "/api/Login2"},
        {"list 302 to another host", "lists", 302, elsewhere, elsewhere},
        {"list 307 to another host", "lists", 307, elsewhere, elsewhere},
        {"list 307 on the same origin", "lists", 307, "/api/other", GLbUrlWeb + "/api/other"},
    };
    // Each redirect case runs against both list calls; a fresh fault is set up after Reset for
    // every pair.
    for (const auto& c : cases) {
        for (const TListUnderTest& list : Lists) {
            SCOPED_TRACE(std::string(c.name) + ", " + list.name);
            ASSERT_TRUE(Sim().Reset());
            // The fault replies with the case's status and Location header, either to the login or
            // to the list request.
            ASSERT_TRUE(Sim().AddFault(
                Fault(c.target, "redirect", {{"status", c.status}, {"location", c.location}})));
            QString message;
            EXPECT_FALSE(list.call(GLbUrlWeb, "100", "7", "0", message));
            // A relative Location appears resolved against the base. For example, "/api/Login2" is
            // shown as GLbUrlWeb + "/api/Login2".
            EXPECT_TRUE(message.contains(c.shown)) << message.toStdString();
            // Lets the event loop accept any incoming connection before hasPendingConnections is
            // checked.
            QCoreApplication::processEvents();
            EXPECT_FALSE(foreign.hasPendingConnections());
            // One request each, none of them repeated at the redirect's target.
            QStringList paths;
            for (const QJsonValue& request : Sim().Requests())
                paths << request.toObject().value("path").toString();
            // A redirected login ends the call before any list request. A redirected list request
            // leaves just the login and the list path, with no repeat at the target.
            EXPECT_EQ(paths, QString(c.target) == "login" ? QStringList({LoginApiPath})
                                                          : QStringList({LoginApiPath, list.path}));
        }
    }
}

// Listening and then closing at once gives a local port where a connection is refused.
TEST_F(MirnWebTest, NoServerMeansNotResponding) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    // Closed before the call, so the connection attempt fails instead of hanging.
    closed.close();
    GLbUrlWeb = url;
    QString message;
    EXPECT_FALSE(GetToken(message));
    EXPECT_EQ(message, NotRespondingMessage(url));
    // A login that never reached a server leaves no ticket behind.
    EXPECT_TRUE(GlbToken.isEmpty());
}

// A password written into the base address is masked there, and only there.
TEST_F(MirnWebTest, NotRespondingHidesThePasswordOfTheAddressOnly) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // The user name, the URL's user part, the path and the password are all "a". Only the password
    // inside the URL may become *****; the "a" of the user name and of the path must stay.
    GLbUrlWeb = QStringLiteral("http://mirn:a@127.0.0.1:%1/a").arg(port);
    GlbUserName = QStringLiteral("a");
    GlbPassword = QStringLiteral("a");
    QString message;
    EXPECT_FALSE(GetToken(message));
    EXPECT_EQ(message, QStringLiteral("      Error in Getoken (ID) : MIRN server is not "
                                      "responding. (User name: a, URL: http://mirn:*****@"
                                      "127.0.0.1:%1/a)")
                           .arg(port));
}

// A successful login empties the message passed in and stores a nonempty ticket.
TEST_F(MirnWebTest, ALoginGivesTheTicketAndAnEmptyTicketStillCounts) {
    QString message = QStringLiteral("left over");
    ASSERT_TRUE(GetToken(message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(GlbToken.isEmpty());

    // A reply whose ticket is an empty string still counts as a login: GetToken returns true and
    // GlbToken becomes empty.
    ASSERT_TRUE(Sim().AddFault(
        Reply("login", 200, R"({"success":true,"result":{"ticket":""},"error":null})")));
    ASSERT_TRUE(GetToken(message));
    EXPECT_TRUE(GlbToken.isEmpty());

    // Reset clears the first fault, so the same empty-ticket reply is queued again for the list
    // call below.
    ASSERT_TRUE(Sim().Reset());
    ASSERT_TRUE(Sim().AddFault(
        Reply("login", 200, R"({"success":true,"result":{"ticket":""},"error":null})")));
    QString page;
    // The result is ignored; only the header the list request carried is checked.
    GetGpsPatrol(GLbUrlWeb, "100", "", "0", page); // the service refuses an empty ticket
    const QJsonArray requests = Sim().Requests();
    ASSERT_EQ(requests.size(), 2);
    // The raw header lines are checked, because the header must still be sent with "bearer " and
    // nothing after it.
    EXPECT_TRUE(HeaderLinesOf(requests[1].toObject()).contains("Authorization: bearer "))
        << HeaderLinesOf(requests[1].toObject()).join(" | ").toStdString();
}

// CR and LF are dropped from the ticket. So "abc\r\nX-Injected: 1" stays inside one Authorization
// value as "bearer abcX-Injected: 1" and adds no header of its own.
TEST_F(MirnWebTest, ATicketCannotAddHeaderLines) {
    ASSERT_TRUE(Sim().AddFault(
        Reply("login", 200, R"({"success":true,"result":{"ticket":"abc\r\nX-Injected: 1"}})")));
    QString page;
    GetLandLineCall(GLbUrlWeb, "100", "", "0", page);
    const QJsonArray requests = Sim().Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(HeaderOf(requests[1].toObject(), "X-Injected"), "<none>");
    EXPECT_EQ(HeaderOf(requests[1].toObject(), "Authorization"), "bearer abcX-Injected: 1");
}

// The success member decides the outcome, not the HTTP status. A true value or the text "true" in
// any case and with blanks is accepted, while "yes" is not. On refusal, the land-line list gives
// the error message, and the mobile list adds ",Details:" and the details, with "null" where they
// are missing.
TEST_F(MirnWebTest, ListAnswersAreJudgedByTheirSuccessMember) {
    const struct {
        const char* name;
        QJsonObject fault;
        bool ok;
        QString landLineText;
        QString gpsText;
        // Defaults to a whole-text match, so most cases leave it out.
        bool prefixOnly = false;
    } cases[] = {
        {"refused", Fault("lists", "notSuccess", {{"message", "Denied"}, {"details", "Not yours"}}),
         false, "Denied", "Denied,Details:Not yours"},
        {"no success and no error", Reply("lists", 200, "{}"), false, "null", "null,Details:null"},
        {"success as text", Reply("lists", 200, R"({"success":"True","result":{"items":[]}})"),
         true, R"({"items":[]})", R"({"items":[]})"},
        {"success with blanks", Reply("lists", 200, R"({"success":" TRUE ","result":5})"), true,
         "5", "5"},
        {"success in a 404", Reply("lists", 404, R"({"success":true,"result":{"totalCount":1}})"),
         true, R"({"totalCount":1})", R"({"totalCount":1})"},
        {"refusal in a 500",
         Reply("lists", 500, R"({"success":false,"error":{"message":"Down","details":null}})"),
         false, "Down", "Down,Details:null"},
        {"success without result", Fault("lists", "noResult"), true, "null", "null"},
        {"success not true", Reply("lists", 200, R"({"success":"yes","result":1})"), false, "null",
         "null,Details:null"},
        {"not JSON", Fault("lists", "notJson"), false,
         "Exception Error in GetLandLineDataRtn (General) : the response is not JSON",
         "Exception Error in GetGpsPatrolRtn (General) : the response is not JSON", true},
        {"empty body", Fault("lists", "emptyBody"), false,
         "Exception Error in GetLandLineDataRtn (General) : the response body is empty",
         "Exception Error in GetGpsPatrolRtn (General) : the response body is empty"},
        {"dropped connection", Fault("lists", "drop"), false,
         "Exception Error in GetLandLineDataRtn (General) : ",
         "Exception Error in GetGpsPatrolRtn (General) : ", true},
        {"not an HTTP reply", Fault("lists", "badHttp"), false,
         "Exception Error in GetLandLineDataRtn (General) : ",
         "Exception Error in GetGpsPatrolRtn (General) : ", true},
        {"redirect loop", Fault("lists", "redirect"), false,
         "Exception Error in GetLandLineDataRtn (Http) : ",
         "Exception Error in GetGpsPatrolRtn (Http) : ", true},
        {"redirect to another scheme",
         Fault("lists", "redirect", {{"location", "ftp://127.0.0.1/items"}}), false,
         "Exception Error in GetLandLineDataRtn (Http) : ",
         "Exception Error in GetGpsPatrolRtn (Http) : ", true},
        {"announced body too large", Fault("lists", "oversize"), false,
         "Exception Error in GetLandLineDataRtn (General) : the response is larger than "
         "16777216 bytes and was not read",
         "Exception Error in GetGpsPatrolRtn (General) : the response is larger than 16777216 "
         "bytes and was not read"},
        {"unannounced body too large", Fault("lists", "oversize", {{"declareLength", false}}),
         false,
         "Exception Error in GetLandLineDataRtn (General) : the response is larger than "
         "16777216 bytes and was not read",
         "Exception Error in GetGpsPatrolRtn (General) : the response is larger than 16777216 "
         "bytes and was not read"},
        {"body of exactly the limit", Fault("lists", "oversize", {{"bytes", 16 * 1024 * 1024}}),
         true, R"({"items":[],"pad":"xxx)", R"({"items":[],"pad":"xxx)", true},
    };
    // Every case runs for both lists, with the fault set up again after each Reset.
    for (const auto& c : cases) {
        for (const TListUnderTest& list : Lists) {
            SCOPED_TRACE(std::string(c.name) + ", " + list.name);
            ASSERT_TRUE(Sim().Reset());
            ASSERT_TRUE(Sim().AddFault(c.fault));
            QString text;
            EXPECT_EQ(list.call(GLbUrlWeb, "100", "", "0", text), c.ok);
            // The expected text depends on which list is under test, since the two differ in their
            // refusal and exception texts.
            const QString& expected =
                list.path == QLatin1String(LandLineApiPath) ? c.landLineText : c.gpsText;
            EXPECT_TRUE(TextMatches(text, expected, c.prefixOnly));
        }
    }
}

// The same name, with accented letters and a euro sign, must come back from both a UTF-8 body and
// a body in a single-byte code page.
TEST_F(MirnWebTest, ResponseTextsKeepTheirCharacters) {
    const QString name = QStringLiteral("Jos\u00e9 \u00d1\u00fa\u00f1ez \u20ac");
    const QString envelope =
        QStringLiteral(R"({"success":true,"result":{"items":[{"firstName":"%1"}]}})").arg(name);
    const struct {
        const char* name;
        QJsonObject fault;
    } cases[] = {
        {"UTF-8", Reply("lists", 200, envelope.toUtf8())},
        {"single-byte code page",
         Fault("lists", "reply",
               {{"bodyBase64", QString::fromLatin1(ToAnsi(envelope).toBase64())}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sim().Reset());
        ASSERT_TRUE(Sim().AddFault(c.fault));
        QString page;
        ASSERT_TRUE(GetLandLineCall(GLbUrlWeb, "100", "", "0", page)) << page.toStdString();
        // The returned page is the text of "result", so its items are read from it again as JSON.
        const QJsonArray items =
            QJsonDocument::fromJson(page.toUtf8()).object().value("items").toArray();
        TLandLine record;
        // Parses item 0 into the record; the decoding is compared through the employee's first
        // name.
        ASSERT_TRUE(SpliteLandLine(record, items, 0));
        EXPECT_EQ(record.employeeFirstName, name);
    }
}

// Two faults are queued, one for the login and one for the list. The list refusal repeats the
// ticket in its message and the password in its details, and both must appear only as *****.
TEST_F(MirnWebTest, MessagesNeverCarryThePasswordOrTheTicket) {
    const QString ticket = QStringLiteral("tkt-7f3a9c");
    ASSERT_TRUE(Sim().AddFault(Reply(
        "login", 200,
        QStringLiteral(R"({"success":true,"result":{"ticket":"%1"}})").arg(ticket).toUtf8())));
    ASSERT_TRUE(Sim().AddFault(
        Fault("lists", "notSuccess",
              {{"message", "Ticket " + ticket + " refused"}, {"details", "for " + Password}})));
    QString message;
    EXPECT_FALSE(GetGpsPatrol(GLbUrlWeb, "100", "", "0", message));
    EXPECT_EQ(message, "Ticket ***** refused,Details:for *****");
}

// A short password is masked only where it stands whole, so the server's words stay readable.
TEST_F(MirnWebTest, AShortPasswordLeavesTheWordsOfTheMessagesAlone) {
    const QString password = QStringLiteral("a");
    const QString ticket = QStringLiteral("tkt-7f3a9c");
    // The login body is built with the same function and password the client uses, so the echoed
    // text matches what was sent byte for byte.
    const QString loginBody = MakeLoginBody(UserName, password, TencyName);
    // The server's error message has the whole login body as its details, which puts
    // "password":"a" inside the message.
    const QByteArray echoedBody =
        QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", "Bad login request"},
                                                        {"details", loginBody}}}})
            .toJson(QJsonDocument::Compact);
    const QJsonObject ticketLogin =
        Reply("login", 200,
              QStringLiteral(R"({"success":true,"result":{"ticket":"%1"}})").arg(ticket).toUtf8());
    // The ticket appears in both the message and the details; each occurrence must be masked.
    const QJsonObject headerEchoed =
        Fault("lists", "notSuccess",
              {{"message", "Authorization:bearer " + ticket + " was rejected"},
               {"details", "Tenant acme: Invalid ticket " + ticket}});
    const struct {
        const char* name;
        QList<QJsonObject> faults;
        TListCall call;
        QString message;
    } cases[] = {
        {"refused login",
         {},
         GetLandLineCall,
         "      Error message in Getoken (Http): Login failed!; Invalid user name or password"},
        {"login body echoed",
         {Reply("login", 400, echoedBody)},
         GetLandLineCall,
         "      Error message in Getoken (Http): Bad login request; " +
             QString(loginBody).replace(R"("password":"a")", R"("password":"*****")")},
        {"ticket echoed",
         {ticketLogin, headerEchoed},
         GetGpsPatrol,
         "Authorization:bearer ***** was rejected,Details:Tenant acme: Invalid ticket *****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sim().Reset());
        for (const QJsonObject& fault : c.faults)
            ASSERT_TRUE(Sim().AddFault(fault));
        // Set after Reset on every pass. In the refused-login case this short password is wrong,
        // and the "a" inside words such as "failed" and "Invalid" must stay.
        GlbPassword = password;
        QString message;
        EXPECT_FALSE(c.call(GLbUrlWeb, "100", "", "0", message));
        EXPECT_EQ(message, c.message);
        // Checks that the ticket left no trace at all, beyond the exact message compared above.
        EXPECT_FALSE(message.contains(ticket));
        // Only the password member of the echoed body is masked; the other occurrences of "a" in
        // that body stay.
        EXPECT_FALSE(message.contains(QStringLiteral(R"("password":"a")")));
    }
}

// A 600-second delay means the list answer never arrives while the clock is driven by hand. Each
// list must end with "NetWork TimeOut".
TEST_F(MirnWebTest, NoCompleteAnswerInTimeEndsTheRequest) {
    for (const TListUnderTest& list : Lists) {
        SCOPED_TRACE(list.name);
        ASSERT_TRUE(Sim().Reset());
        ASSERT_TRUE(Sim().AddFault(Fault("lists", "delay", {{"delayMs", 600000}})));
        // The clock stands still until the list request has arrived, then moves a second per
        // wait: the request ends at the first look after more than 30000 ms.
        ManualClock clock;
        // A step of zero stops the clock during the login and the sending, so only waiting for the
        // answer counts toward the limit.
        clock.SetWaitStep(0);
        quint32 arrived = 0;
        // Runs on each line the simulator logs. The arrival line marks the start of the measured
        // wait and switches on one-second steps.
        Sim().OnLine([&](const QString& line) {
            if (line.endsWith("received POST " + list.path)) {
                arrived = clock.TickCount();
                clock.SetWaitStep(1000);
            }
        });
        // Installs the manual clock for platform time calls until the end of the loop body.
        platform::ScopedClock scope(clock);
        QString message;
        EXPECT_FALSE(list.call(GLbUrlWeb, "100", "", "0", message));
        // Cleared before the loop body ends, because the callback captures clock and arrived,
        // which go out of scope then.
        Sim().OnLine(nullptr);
        EXPECT_EQ(message, "NetWork TimeOut");
        // With 1000 ms steps, 30000 is not yet past the limit and 31000 is, so exactly 31000 shows
        // that the limit is strictly greater than 30000 ms.
        EXPECT_EQ(clock.TickCount() - arrived, 31000u);
    }
}

// A login whose answer is held past the limit must give the not-responding message, with no list
// request after it.
TEST_F(MirnWebTest, ALoginWithoutAnAnswerInTimeIsNotResponding) {
    ASSERT_TRUE(Sim().AddFault(Fault("login", "delay", {{"delayMs", 600000}})));
    // Still until the login has arrived, then each wait moves the clock by its whole time.
    ManualClock clock;
    clock.SetWaitStep(0);
    quint32 arrived = 0;
    Sim().OnLine([&](const QString& line) {
        if (line.endsWith("received POST /api/Login")) {
            arrived = clock.TickCount();
            // A step of -1 moves the clock by each wait's own length, so only "more than 30000 ms"
            // can be checked, not an exact figure.
            clock.SetWaitStep(-1);
        }
    });
    platform::ScopedClock scope(clock);
    QString message;
    EXPECT_FALSE(GetLandLineCall(GLbUrlWeb, "100", "", "0", message));
    Sim().OnLine(nullptr);
    EXPECT_EQ(message, NotRespondingMessage(Sim().BaseUrl()));
    EXPECT_GT(clock.TickCount() - arrived, 30000u);
    // The timed-out login is the only request; the call stops before the list request.
    EXPECT_EQ(Sim().Requests().size(), 1);
}

// While a request waits for its answer, a message posted to a receiver must be delivered, both
// during the login and during the list request.
TEST_F(MirnWebTest, QueuedMessagesRunWhileARequestWaits) {
    const struct {
        const char* name;
        QString target;
        QString path;
    } cases[] = {
        {"login", "login", QString::fromLatin1(LoginApiPath)},
        {"list", "landLine", QString::fromLatin1(LandLineApiPath)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sim().Reset());
        // The answer is held until the queued message has run (or 5 s, which fails the test).
        ASSERT_TRUE(Sim().AddFault(Fault(c.target, "delay", {{"delayMs", 5000}})));
        // Receives the message posted at 593; its handler is the only thing that lets the held
        // answer through.
        platform::MessageReceiver receiver;
        bool returned = false;
        bool ranWhilePending = false;
        // Records whether the call was still waiting, then releases the held answer. If the
        // message never runs, the request waits out the 5-second delay.
        QObject::connect(&receiver, &platform::MessageReceiver::MessageReceived,
                         [&](const platform::TMsg&) {
                             ranWhilePending = !returned;
                             Sim().Release();
                         });
        // The message is posted only once the simulator logs the request's arrival, so it can run
        // only while the call waits.
        Sim().OnLine([&](const QString& line) {
            if (line.endsWith("received POST " + c.path))
                platform::PostMessage(&receiver, 1130, 0, 0);
        });
        QString page;
        const bool ok = GetLandLineCall(GLbUrlWeb, "100", "", "0", page);
        // Set right after the call returns; a handler running from here on would leave
        // ranWhilePending false.
        returned = true;
        EXPECT_TRUE(ok) << page.toStdString();
        EXPECT_TRUE(ranWhilePending);
        // Cleared at the end of each case so the callback does not outlive receiver and the locals
        // it captures.
        Sim().OnLine(nullptr);
    }
}

// An HTTPS simulator using a freshly made self-signed certificate. The first call must fail at the
// handshake, and the same call must succeed once that certificate is trusted.
TEST_F(MirnWebTest, HttpsWorksOnlyWithACertificateThatPassesTheCheck) {
    const QString openssl = QStandardPaths::findExecutable("openssl");
    // Skipped, not failed, where there is no TLS support or no openssl on the search path.
    if (!QSslSocket::supportsSsl() || openssl.isEmpty())
        GTEST_SKIP() << "needs a TLS backend and the openssl tool";
    TempFolder folder;
    ASSERT_TRUE(MakeCertificate(openssl, folder));
    // A second simulator that serves TLS with the new certificate and key and uses the fixture's
    // data file.
    MirnSimProcess tls(
        DataFile(), {"--cert", folder.FilePath("cert.pem"), "--key", folder.FilePath("key.pem")});
    ASSERT_TRUE(tls.Running()) << tls.Error().toStdString();
    ASSERT_TRUE(tls.BaseUrl().startsWith("https://127.0.0.1:"));
    // Every call after this point goes to the TLS simulator.
    GLbUrlWeb = tls.BaseUrl();

    QString message;
    // The certificate is not yet trusted, so the login fails at the handshake and the list call
    // returns false.
    EXPECT_FALSE(GetLandLineCall(GLbUrlWeb, "100", "", "0", message));
    EXPECT_TRUE(
        TextMatches(message, "Exception Error in GetToken (general) : SSL handshake failed", true));
    EXPECT_TRUE(tls.Requests().isEmpty()); // nothing was sent over the untrusted connection

    // Trust lasts until the end of the test, when the destructor restores the previous default
    // configuration.
    ScopedTrust trust(folder.FilePath("cert.pem"));
    QString page;
    EXPECT_TRUE(GetLandLineCall(GLbUrlWeb, "100", "", "0", page)) << page.toStdString();
    // The last id is empty, so all three land-line ids come back.
    EXPECT_EQ(PageIds(page), QStringList({"1", "2", "3"}));
}
