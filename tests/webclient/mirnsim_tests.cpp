// Tests of the web service simulator.
#include "webclient_fixture.h"

#include "config/JexGLB.h"
#include "simdata.h"
#include "simhttp.h"
#include "simservice.h"
#include "webclient/uPostLandLine.h"

#include <QJsonDocument>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// Ids 1..250, in shuffled order, every third one written as text.
QJsonArray ShuffledRecords() {
    // The fixed seed gives the same order on every run, so failures repeat.
    QJsonArray items;
    std::vector<int> ids(250);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
    for (const int id : ids) {
        // Mixing numeric and text ids checks that sorting and paging treat both forms alike.
        const QJsonValue idValue = id % 3 == 0 ? QJsonValue(QString::number(id)) : QJsonValue(id);
        items.append(QJsonObject{{"id", idValue}, {"landLineCallInId", 1000 + id % 5}});
    }
    return items;
}

// ItemIdText gives one text form for numeric and text ids, so pages compare directly with IdRange.
QStringList IdsOf(const QJsonArray& items) {
    QStringList ids;
    for (const QJsonValue& item : items)
        ids.append(mirnsim::ItemIdText(item.toObject()));
    return ids;
}

// The ids first to first + count − 1 as text; a count of 0 gives an empty list.
QStringList IdRange(int first, int count) {
    QStringList ids;
    for (int id = first; id < first + count; ++id)
        ids.append(QString::number(id));
    return ids;
}

} // namespace

// A page holds the items after lastDwlId, minus the first skipCount, capped at maxResultCount.
// totalCount counts every item after lastDwlId, ignoring skip and cap. For example, "50"/10/5: ids
// 51 to 250 give a total of 200, skipping 5 starts at 56, and 10 items end at 65.
TEST(MirnSimPaging, ReturnsTheRecordsAfterTheLastIdInIdOrder) {
    QJsonArray items = ShuffledRecords();
    QString error;
    // Paging is done on the list after it has been sorted by id.
    ASSERT_TRUE(mirnsim::SortItemsById(items, error)) << error.toStdString();
    const struct {
        QString lastDwlId;
        int maxResultCount;
        int skipCount;
        int firstId;
        int count;
        int totalCount;
    } cases[] = {
        {"", 100, 0, 1, 100, 250},    {"100", 100, 0, 101, 100, 150},
        {"200", 100, 0, 201, 50, 50}, {"249", 100, 0, 250, 1, 1},
        {"250", 100, 0, 0, 0, 0},     {"999", 100, 0, 1, 100, 250}, // unknown: all of them
        {"0", 100, 0, 1, 100, 250},   {"abc", 100, 0, 1, 100, 250},
        {"9", 2, 0, 10, 2, 241},      {"50", 10, 5, 56, 10, 200},
        {"50", 0, 0, 0, 0, 200},      {"240", 100, 20, 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastDwlId.toStdString() + "/" + std::to_string(c.maxResultCount) + "/" +
                     std::to_string(c.skipCount));
        const QJsonObject page =
            mirnsim::PageAfter(items, c.lastDwlId, c.maxResultCount, c.skipCount);
        EXPECT_EQ(page.value("totalCount").toInt(), c.totalCount);
        EXPECT_EQ(IdsOf(page.value("items").toArray()), IdRange(c.firstId, c.count));
    }
}

// Runs the simulator as its own process on the shuffled data. The client is driven exactly as the
// download cycle uses it.
TEST(MirnSimPaging, TheClientPagesThroughTwoHundredFiftyRecords) {
    TempFolder folder;
    const QString data = folder.Write(
        "data.json", MirnSimProcess::DataJson("t", "u", "p", ShuffledRecords(), QJsonArray()));
    MirnSimProcess sim(data);
    ASSERT_TRUE(sim.Running()) << sim.Error().toStdString();
    // The client's URL and credentials are global settings, set here to match the data file.
    GLbUrlWeb = sim.BaseUrl();
    GlbTencyName = "t";
    GlbUserName = "u";
    GlbPassword = "p";

    // As the download cycle pages: always behind the last id taken, skip count 0.
    QString lastId;
    QStringList taken;
    QList<int> totals;
    // Five rounds are more than the four needed; the loop stops at the first empty page.
    for (int page = 0; page < 5; ++page) {
        QString text;
        ASSERT_TRUE(GetLandLineCall(GLbUrlWeb, "100", lastId, "0", text)) << text.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(text.toUtf8()).object();
        totals.append(result.value("totalCount").toInt());
        const QStringList ids = PageIds(text);
        taken += ids;
        if (ids.isEmpty())
            break;
        lastId = ids.last();
    }
    // totalCount shrinks by what was taken: 250, then 150 after 100, 50 after 200, and 0 on the
    // empty page.
    EXPECT_EQ(totals, QList<int>({250, 150, 50, 0}));
    EXPECT_EQ(taken, IdRange(1, 250));
    QStringList sentIds;
    // The simulator records every request it received. Only the landline list calls are kept,
    // leaving out logins.
    for (const QJsonValue& request : sim.Requests()) {
        if (request.toObject().value("path").toString() == QLatin1String(LandLineApiPath))
            sentIds.append(BodyOf(request.toObject()).value("lastDwlId").toString());
    }
    // The first call sends an empty lastDwlId, and each later one sends the last id of the page
    // before.
    EXPECT_EQ(sentIds, QStringList({"", "100", "200", "250"}));
}

// A wrong password, tenancy or user each gives 401. The upper-cased tenancy is still accepted, so
// tenancy names match regardless of letter case.
TEST_F(MirnWebTest, TheSimulatorChecksLoginsAndTickets) {
    auto login = [&](const QString& tenancy, const QString& user, const QString& password) {
        const QJsonObject body{
            {"tenancyName", tenancy}, {"usernameOrEmailAddress", user}, {"password", password}};
        return Sim().Exchange("POST", LoginApiPath, QJsonDocument(body).toJson());
    };
    EXPECT_EQ(login(TencyName, UserName, "wrong").status, 401);
    EXPECT_EQ(login("other", UserName, Password).status, 401);
    EXPECT_EQ(login(TencyName, "other", Password).status, 401);
    const MirnSimProcess::TAnswer answer = login(TencyName.toUpper(), UserName, Password);
    ASSERT_EQ(answer.status, 200);
    const QString ticket = QJsonDocument::fromJson(answer.body)
                               .object()
                               .value("result")
                               .toObject()
                               .value("ticket")
                               .toString();
    ASSERT_FALSE(ticket.isEmpty());

    // The "bearer" scheme matches in any letter case, but the ticket must match exactly. Another
    // scheme, no ticket or no header gives 401.
    const struct {
        QByteArray authorization; // empty: none
        int status;
    } cases[] = {
        {"", 401},
        {"bearer " + ticket.toLatin1(), 200},
        {"Bearer " + ticket.toLatin1(), 200},
        {"bearer " + ticket.toLatin1() + "x", 401},
        {"Basic " + ticket.toLatin1(), 401},
        {"bearer", 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorization.toStdString());
        QList<QPair<QByteArray, QByteArray>> headers;
        // An empty entry sends no Authorization header at all.
        if (!c.authorization.isEmpty())
            headers.append({"Authorization", c.authorization});
        const MirnSimProcess::TAnswer list =
            Sim().Exchange("POST", GpsPatrolApiPath, R"({"lastDwlId":""})", headers);
        EXPECT_EQ(list.status, c.status);
        // The success flag in the body must agree with the HTTP status.
        EXPECT_EQ(QJsonDocument::fromJson(list.body).object().value("success").toBool(),
                  c.status == 200);
    }
}

// The buffer first holds half a request, then two pipelined ones. Each call takes exactly one
// complete request off the front and leaves the rest.
TEST(MirnSimHttp, TakesRequestsOffTheConnectionOneByOne) {
    const QByteArray first = "POST /api/Login HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
                             "Authorization:bearer t\r\n\r\nhello";
    const QByteArray second = "GET /_sim/requests?x=1 HTTP/1.1\r\nConnection: close\r\n\r\n";
    // The last two body bytes are missing, so the call must report NeedMore and keep the bytes for
    // the next call.
    QByteArray buffer = first.left(first.size() - 2); // the body is not all there yet
    mirnsim::SimRequest request;
    int status = 0;
    EXPECT_EQ(mirnsim::TakeHttpRequest(buffer, request, status), mirnsim::TakeResult::NeedMore);
    buffer += first.right(2) + second;
    ASSERT_EQ(mirnsim::TakeHttpRequest(buffer, request, status), mirnsim::TakeResult::Complete);
    EXPECT_EQ(request.path, "/api/Login");
    EXPECT_EQ(request.body, "hello");
    // Header lookup ignores letter case and strips the space after the colon, while headerLines
    // keeps the raw line.
    EXPECT_EQ(request.Header("authorization"), "bearer t");
    EXPECT_EQ(request.headerLines.last(), "Authorization:bearer t");
    // HTTP/1.1 without "Connection: close" keeps the connection open.
    EXPECT_TRUE(request.keepAlive);
    ASSERT_EQ(mirnsim::TakeHttpRequest(buffer, request, status), mirnsim::TakeResult::Complete);
    // The query string is not part of the path.
    EXPECT_EQ(request.path, "/_sim/requests");
    EXPECT_FALSE(request.keepAlive);
    // Nothing is left once both requests have been taken.
    EXPECT_TRUE(buffer.isEmpty());
}

// Each case must return Bad and set status to the HTTP error to answer with.
TEST(MirnSimHttp, RefusesRequestsItCannotServe) {
    const struct {
        const char* name;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"no request line", "hello\r\n\r\n", 400},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n", 400},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"body too large", "POST / HTTP/1.1\r\nContent-Length: 9999999\r\n\r\n", 413},
        {"head too large", "GET / HTTP/1.1\r\nX: " + QByteArray(70000, 'a'), 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = c.bytes;
        mirnsim::SimRequest request;
        int status = 0;
        EXPECT_EQ(mirnsim::TakeHttpRequest(buffer, request, status), mirnsim::TakeResult::Bad);
        EXPECT_EQ(status, c.status);
    }
}

// The error text must name the problem. "item 1" is the second item, counted from 0, and 5 and "5"
// count as the same id.
TEST(MirnSimData, RefusesDataFilesItCannotServe) {
    const struct {
        const char* name;
        QByteArray json;
        const char* reason;
    } cases[] = {
        {"not JSON", "{", "not JSON"},
        {"list not an array", R"({"account":{},"landLineCalls":{}})", "must be an array"},
        {"item without id", R"({"account":{},"gpsPatrols":[{"id":1},{"x":2}]})", "item 1"},
        {"repeated id", R"({"account":{},"landLineCalls":[{"id":5},{"id":"5"}]})", "twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mirnsim::SimData data;
        QString error;
        EXPECT_FALSE(mirnsim::ParseSimData(c.json, data, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

// A fault argument is target:kind:value, and the value is stored in the field that suits the kind.
TEST(MirnSimFaults, CommandLineFaultsAreCheckedAndTakeTheirValue) {
    mirnsim::SimFault fault;
    QString error;
    ASSERT_TRUE(mirnsim::FaultFromArgument("landLine:delay:45000", fault, error));
    EXPECT_EQ(fault.target, "landLine");
    EXPECT_EQ(fault.delayMs, 45000);
    ASSERT_TRUE(mirnsim::FaultFromArgument("login:httpError:503", fault, error));
    EXPECT_EQ(fault.status, 503);
    // A missing kind, an unknown target or kind, and a non-numeric value are each refused.
    for (const char* bad : {"login", "nowhere:drop", "login:explode", "lists:delay:soon"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(mirnsim::FaultFromArgument(bad, fault, error));
    }
}

// With times 1, only the first gpsPatrol request gets an empty body. The landline request and the
// second gpsPatrol request are answered normally.
TEST_F(MirnWebTest, AFaultAffectsAsManyRequestsAsItIsToldTo) {
    ASSERT_TRUE(Sim().AddFault({{"target", "gpsPatrol"}, {"kind", "emptyBody"}, {"times", 1}}));
    QString text;
    EXPECT_FALSE(GetGpsPatrol(GLbUrlWeb, "100", "", "0", text));
    EXPECT_TRUE(GetLandLineCall(GLbUrlWeb, "100", "", "0", text)) << text.toStdString();
    EXPECT_TRUE(GetGpsPatrol(GLbUrlWeb, "100", "", "0", text)) << text.toStdString();
}

// With a trickle of 2 the list shows two more items each time an answer has reached the last
// one shown, as a client that keeps up finds new items in every pass.
TEST(MirnSimTrickle, ShowsMoreItemsWhenAnAnswerReachesTheLastOneShown) {
    mirnsim::SimData data;
    data.account.tenancyName = data.account.userName = QStringLiteral("demo");
    data.account.ticket = QStringLiteral("t");
    for (int id = 1; id <= 5; ++id)
        data.landLineCalls.append(QJsonObject{{"id", id}});
    mirnsim::SimService service(data);
    // Only the first two of the five calls are visible until a page reaches the last one shown.
    service.SetTrickle(2);
    const auto post = [&](const char* path, const QJsonObject& body) {
        mirnsim::SimRequest request;
        request.method = "POST";
        request.path = QString::fromLatin1(path);
        request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("bearer t")));
        request.body = QJsonDocument(body).toJson();
        return QJsonDocument::fromJson(service.Handle(request).body).object();
    };
    // Logs in first, so the "bearer t" header is accepted on the list calls.
    post(mirnsim::LoginPath,
         {{"tenancyName", "demo"}, {"usernameOrEmailAddress", "demo"}, {"password", ""}});
    const auto page = [&](const char* last, int max) {
        const QJsonObject result =
            post(mirnsim::LandLinePath,
                 {{"lastDwlId", last}, {"maxResultCount", max}, {"skipCount", 0}})
                .value("result")
                .toObject();
        return IdsOf(result.value("items").toArray());
    };
    EXPECT_EQ(page("", 1), QStringList{"1"});          // not yet at the end: no more
    EXPECT_EQ(page("1", 10), QStringList{"2"});        // reaches 2: two more shown
    EXPECT_EQ(page("2", 10), (QStringList{"3", "4"})); // reaches 4: the last one comes
    EXPECT_EQ(page("4", 10), QStringList{"5"});        // all shown
    EXPECT_EQ(page("5", 10), QStringList{});
}
