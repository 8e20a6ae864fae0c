// Fixtures of the web client tests.
#pragma once

#include "mirn_sim_process.h"
#include "temp_folder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// One simulator for the suite, its faults and recorded requests reset before each test, and
// the login settings pointed at it.
class MirnWebTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static MirnSimProcess& Sim() { return *FSim; }
    static QString DataFile() { return FFolder->FilePath(QStringLiteral("data.json")); }

    // The account the simulator knows (the password is not plain ASCII on purpose).
    static const QString TencyName;
    static const QString UserName;
    static const QString Password;

    // Land-line ids 1, 2, 3; mobile event ids 11, 12.
    static QJsonArray LandLineItems();
    static QJsonArray GpsPatrolItems();

private:
    static std::unique_ptr<TempFolder> FFolder;
    static std::unique_ptr<MirnSimProcess> FSim;
};

// The recorded requests' parts.
QJsonObject BodyOf(const QJsonObject& request);
QString HeaderOf(const QJsonObject& request, const QString& name);
QStringList HeaderLinesOf(const QJsonObject& request);

// The ids of a page's items, as texts.
QStringList PageIds(const QString& pageText);
