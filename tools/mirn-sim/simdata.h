// The simulated service's data.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace mirnsim {

// The one account the simulated service knows.
struct SimAccount {
    QString tenancyName;
    QString userName;
    QString password;
    // A fixed ticket for every login (may be empty); a fresh ticket per login when absent.
    std::optional<QString> ticket;
};

// What the service serves: the account and the two lists, each ordered by id.
struct SimData {
    SimAccount account;
    QJsonArray landLineCalls;
    QJsonArray gpsPatrols;
};

// Reads the data file (see README.md); false with the reason when it is not usable.
bool ParseSimData(const QByteArray& json, SimData& data, QString& error);
bool LoadSimData(const QString& fileName, SimData& data, QString& error);

// The text of an item's "id": a string as it stands, a number in its JSON form.
QString ItemIdText(const QJsonObject& item);

// Orders the items by id: whole-number ids by value, before any other ids by text. False
// when an item is not an object, has no id or repeats one.
bool SortItemsById(QJsonArray& items, QString& error);

// One page of a list ordered by id: the items after the one whose id is lastDwlId (all of
// them when it is empty or no item has it), without the first skipCount of them and at most
// maxResultCount; "totalCount" counts all the items after lastDwlId.
QJsonObject PageAfter(const QJsonArray& items, const QString& lastDwlId, int maxResultCount,
                      int skipCount);

} // namespace mirnsim
