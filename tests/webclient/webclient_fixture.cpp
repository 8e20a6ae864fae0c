// Helpers of the web client tests.
#include "webclient_fixture.h"

#include "config/JexGLB.h"

#include <QJsonDocument>

// This is the account written into the simulator's data file and into the login globals. The
// password's a-umlaut and euro sign make the login depend on encoding non-ASCII text correctly.
const QString MirnWebTest::TencyName = QStringLiteral("acme");
const QString MirnWebTest::UserName = QStringLiteral("mirn.user");
const QString MirnWebTest::Password = QStringLiteral("p\u00e4ss-\u20ac-42");

// These are shared by the whole suite: they are created in SetUpTestSuite and destroyed in
// TearDownTestSuite.
std::unique_ptr<TempFolder> MirnWebTest::FFolder;
std::unique_ptr<MirnSimProcess> MirnWebTest::FSim;

// This builds three items with ids 1 to 3, landLineCallInId 1001 to 1003 and the same callInTime.
QJsonArray MirnWebTest::LandLineItems() {
    QJsonArray items;
    for (int id = 1; id <= 3; ++id)
        items.append(
            QJsonObject{{QStringLiteral("id"), id},
                        {QStringLiteral("landLineCallInId"), 1000 + id},
                        {QStringLiteral("callInTime"), QStringLiteral("2026-01-15T10:00:00Z")}});
    return items;
}

// This builds two items with ids 11 and 12 and eventType 60 and 90.
QJsonArray MirnWebTest::GpsPatrolItems() {
    return {QJsonObject{{QStringLiteral("id"), 11}, {QStringLiteral("eventType"), 60}},
            QJsonObject{{QStringLiteral("id"), 12}, {QStringLiteral("eventType"), 90}}};
}

// The order is fixed: the folder must exist before the data file is written into it, and the
// simulator is started with the path of that file.
void MirnWebTest::SetUpTestSuite() {
    FFolder = std::make_unique<TempFolder>();
    const QString data = FFolder->Write(
        QStringLiteral("data.json"),
        MirnSimProcess::DataJson(TencyName, UserName, Password, LandLineItems(), GpsPatrolItems()));
    FSim = std::make_unique<MirnSimProcess>(data);
}

// The simulator is destroyed before the folder, so its process is gone before the folder that
// holds its data file is removed.
void MirnWebTest::TearDownTestSuite() {
    FSim.reset();
    FFolder.reset();
}

void MirnWebTest::SetUp() {
    // If the simulator failed to start, every test stops here with its error text rather than
    // failing later on a connection.
    ASSERT_TRUE(FSim->Running()) << FSim->Error().toStdString();
    ASSERT_TRUE(FSim->Reset());
    // The login globals are pointed at the simulator. Clearing the token makes each test start
    // without a ticket from an earlier test.
    GLbUrlWeb = FSim->BaseUrl();
    GlbTencyName = TencyName;
    GlbUserName = UserName;
    GlbPassword = Password;
    GlbToken.clear();
}

void MirnWebTest::TearDown() {
    FSim->OnLine(nullptr);
    FSim->Release(); // nothing stays held for the next test
}

// The recorded request keeps its body as JSON text under "body". A body that is missing or is not
// a JSON object yields an empty object.
QJsonObject BodyOf(const QJsonObject& request) {
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
        .object();
}

QString HeaderOf(const QJsonObject& request, const QString& name) {
    for (const QJsonValue& header : request.value(QStringLiteral("headers")).toArray()) {
        if (header.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return header.toArray().at(1).toString();
    }
    return QStringLiteral("<none>");
}

// These are the header lines as recorded under "headerLines", in their recorded order.
QStringList HeaderLinesOf(const QJsonObject& request) {
    QStringList lines;
    for (const QJsonValue& line : request.value(QStringLiteral("headerLines")).toArray())
        lines.append(line.toString());
    return lines;
}

// An id may be a string or a number. Numbers are written as whole-number text, so 11 becomes "11"
// and test expectations can be written as text.
QStringList PageIds(const QString& pageText) {
    QStringList ids;
    const QJsonObject page = QJsonDocument::fromJson(pageText.toUtf8()).object();
    for (const QJsonValue& item : page.value(QStringLiteral("items")).toArray()) {
        const QJsonValue id = item.toObject().value(QStringLiteral("id"));
        ids.append(id.isString() ? id.toString() : QString::number(id.toInteger()));
    }
    return ids;
}
