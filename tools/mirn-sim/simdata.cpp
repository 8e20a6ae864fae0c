// The simulator's data file: the account and the two lists.
#include "simdata.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <vector>

namespace mirnsim {

namespace {

// This is the sort key: whole-number ids come before all other ids. Whole numbers compare by
// value, so 9 sorts before 10, and other ids compare as text.
struct IdKey {
    bool whole = false;
    qint64 number = 0;
    QString text;

    // When exactly one side is a whole number, that side is the smaller one.
    bool operator<(const IdKey& other) const {
        if (whole != other.whole)
            return whole;
        return whole ? number < other.number : text < other.text;
    }
};

// toLongLong sets whole only when the whole text is an integer, so "42" sorts as 42 while "4.2"
// and "abc" sort by text. The text is kept as written for the duplicate check.
IdKey KeyOf(const QString& idText) {
    IdKey key;
    key.text = idText;
    key.number = idText.toLongLong(&key.whole);
    return key;
}

// A missing name or password reads as an empty string. A ticket that is absent or not a string
// leaves the optional empty, which gives a fresh ticket on each login.
bool ReadAccount(const QJsonValue& value, SimAccount& account, QString& error) {
    if (!value.isObject()) {
        error = QStringLiteral("\"account\" must be an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    account.tenancyName = object.value(QStringLiteral("tenancyName")).toString();
    account.userName = object.value(QStringLiteral("userName")).toString();
    account.password = object.value(QStringLiteral("password")).toString();
    const QJsonValue ticket = object.value(QStringLiteral("ticket"));
    if (ticket.isString())
        account.ticket = ticket.toString();
    return true;
}

// A list that is missing or null counts as empty. Otherwise it must be an array that sorts
// cleanly, and the error is prefixed with the list's name, for example "gpsPatrols": the id "3"
// appears twice.
bool ReadList(const QJsonObject& root, const QString& name, QJsonArray& items, QString& error) {
    const QJsonValue value = root.value(name);
    if (value.isUndefined() || value.isNull()) {
        items = QJsonArray();
        return true;
    }
    if (!value.isArray()) {
        error = QStringLiteral("\"%1\" must be an array").arg(name);
        return false;
    }
    items = value.toArray();
    if (SortItemsById(items, error))
        return true;
    error = QStringLiteral("\"%1\": %2").arg(name, error);
    return false;
}

} // namespace

// A number is written through a one-element compact JSON array with its brackets cut off, so [12]
// gives "12" and [-74.5] gives "-74.5", matching the number's JSON form. Any other id type gives
// an empty text.
QString ItemIdText(const QJsonObject& item) {
    const QJsonValue id = item.value(QStringLiteral("id"));
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const QByteArray text = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    return QString();
}

// The items are copied with their keys, sorted, checked and only then written back, so items is
// unchanged when false is returned.
bool SortItemsById(QJsonArray& items, QString& error) {
    std::vector<std::pair<IdKey, QJsonObject>> keyed;
    keyed.reserve(static_cast<size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString id = ItemIdText(item);
        // A non-object reads as an empty object with an empty id. An empty string id is rejected
        // the same way, and i is the item's position in the input.
        if (!items.at(i).isObject() || id.isEmpty()) {
            error = QStringLiteral("item %1 is not an object with an \"id\"").arg(i);
            return false;
        }
        keyed.emplace_back(KeyOf(id), item);
    }
    // Equal ids have equal keys and so end up next to each other, which lets one pass over
    // neighbours find every repeated id.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < keyed.size(); ++i) {
        if (keyed[i].first.text == keyed[i - 1].first.text) {
            error = QStringLiteral("the id \"%1\" appears twice").arg(keyed[i].first.text);
            return false;
        }
    }
    items = QJsonArray();
    for (const auto& entry : keyed)
        items.append(entry.second);
    return true;
}

// For example, with ids 1 to 5, lastDwlId "2", skipCount 1 and maxResultCount 2: first is 2,
// remaining is 3 and start is 3, so the page holds ids 4 and 5 with totalCount 3.
QJsonObject PageAfter(const QJsonArray& items, const QString& lastDwlId, int maxResultCount,
                      int skipCount) {
    qsizetype first = 0;
    // An id that matches no item leaves first at 0, so the page starts from the whole list.
    for (qsizetype i = 0; !lastDwlId.isEmpty() && i < items.size(); ++i) {
        if (ItemIdText(items.at(i).toObject()) == lastDwlId) {
            first = i + 1;
            break;
        }
    }
    const qsizetype remaining = items.size() - first;
    // The skip is clamped to between 0 and remaining, so a negative skip counts as 0 and a large
    // one gives an empty page, never a start past the end.
    const qsizetype start = first + std::clamp<qsizetype>(skipCount, 0, remaining);
    // A negative maxResultCount counts as 0 and gives an empty page.
    const qsizetype end = std::min<qsizetype>(items.size(), start + qMax(0, maxResultCount));
    QJsonArray page;
    for (qsizetype i = start; i < end; ++i)
        page.append(items.at(i));
    // totalCount ignores skipCount and maxResultCount and counts everything after lastDwlId.
    return QJsonObject{{QStringLiteral("totalCount"), static_cast<qint64>(remaining)},
                       {QStringLiteral("items"), page}};
}

bool ParseSimData(const QByteArray& json, SimData& data, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A syntax error is reported with its offset, while valid JSON that is not an object gets its
    // own message.
    if (!document.isObject()) {
        error = parseError.error == QJsonParseError::NoError
                    ? QStringLiteral("the data must be a JSON object")
                    : QStringLiteral("not JSON: %1 at offset %2")
                          .arg(parseError.errorString())
                          .arg(parseError.offset);
        return false;
    }
    const QJsonObject root = document.object();
    // The result is built in a local and moved into data only when all three parts have been read,
    // so data is untouched on failure.
    SimData read;
    if (!ReadAccount(root.value(QStringLiteral("account")), read.account, error) ||
        !ReadList(root, QStringLiteral("landLineCalls"), read.landLineCalls, error) ||
        !ReadList(root, QStringLiteral("gpsPatrols"), read.gpsPatrols, error))
        return false;
    data = std::move(read);
    return true;
}

bool LoadSimData(const QString& fileName, SimData& data, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    // Parse errors are prefixed with the file name, while open errors already name the file.
    if (ParseSimData(file.readAll(), data, error))
        return true;
    error = QStringLiteral("%1: %2").arg(fileName, error);
    return false;
}

} // namespace mirnsim
