// Conversions between field values and their stored form.
#include "tbfields.h"

#include "tberror.h"
#include "tbtables.h"

#include "util/ansi.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

namespace tbstore {

namespace {

const QString DateForm = QStringLiteral("yyyy-MM-dd");
const QString TimeForm = QStringLiteral("HH:mm:ss");

// Every conversion failure in this namespace names the field, as in: Field "PostNo": 40000 is out
// of range (-32768 to 32767).
[[noreturn]] void Refuse(const TtbFieldDef& def, const QString& what) {
    throw EDatabaseError(QStringLiteral("Field \"%1\": %2").arg(def.Name, what));
}

bool IsIntegerType(TtbFieldType type) {
    return type == TtbFieldType::AutoInc || type == TtbFieldType::Integer ||
           type == TtbFieldType::SmallInt;
}

// SmallInt is limited to -32768..32767; AutoInc and Integer to the int range. A value inside the
// range is returned unchanged as qint64.
QVariant CheckedInteger(const TtbFieldDef& def, qint64 value) {
    const bool small = def.Type == TtbFieldType::SmallInt;
    const qint64 low = small ? std::numeric_limits<qint16>::min() : std::numeric_limits<int>::min();
    const qint64 high =
        small ? std::numeric_limits<qint16>::max() : std::numeric_limits<int>::max();
    if (value < low || value > high)
        Refuse(def, QStringLiteral("%1 is out of range (%2 to %3)").arg(value).arg(low).arg(high));
    return QVariant(value);
}

// The text arrives trimmed. It accepts "1" or "true", "0" or "false", with letter case ignored for
// the words; anything else, such as "yes", is refused.
QVariant BooleanFromText(const TtbFieldDef& def, const QString& text) {
    if (text == QLatin1String("1") || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return QVariant(qint64(1));
    if (text == QLatin1String("0") || text.compare(u"false", Qt::CaseInsensitive) == 0)
        return QVariant(qint64(0));
    Refuse(def, QStringLiteral("\"%1\" is not 0 or 1").arg(text));
}

// Parsed in base 10 only, so "0x10" or "1.5" is refused before the range check.
QVariant IntegerFromText(const TtbFieldDef& def, const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        Refuse(def, QStringLiteral("\"%1\" is not a whole number").arg(text));
    return CheckedInteger(def, value);
}

// The length check requires the zero-padded form, 10 characters for a date and 8 for a time. A
// parse that succeeds but gives a day that does not exist, such as "2024-02-30", is refused as
// invalid. An accepted text is stored exactly as given.
QVariant DateOrTimeFromText(const TtbFieldDef& def, const QString& text) {
    const bool isDate = def.Type == TtbFieldType::Date;
    const bool valid =
        text.size() == (isDate ? 10 : 8) && (isDate ? QDate::fromString(text, DateForm).isValid()
                                                    : QTime::fromString(text, TimeForm).isValid());
    if (!valid)
        Refuse(def, QStringLiteral("\"%1\" is not a %2")
                        .arg(text, isDate ? u"date YYYY-MM-DD" : u"time HH:MM:SS"));
    return QVariant(text);
}

// Zero-padded numbers joined by a separator ("2024-01-05", "09:30:00"): the stored form of
// every date and time field of every row, written without a format parser.
QString DigitGroups(std::initializer_list<std::pair<int, int>> groups, char16_t separator) {
    // Ten characters are reserved, the length of a date.
    QString text;
    text.reserve(10);
    // Digits are written from the right, so each group is zero-padded and a value wider than its
    // group keeps only its low digits. Tracing {2024,4},{1,2},{5,2} with '-': "2024", then "-",
    // then "01", then "-" and "05".
    for (const auto& [value, width] : groups) {
        if (!text.isEmpty())
            text.append(QChar(separator));
        const qsizetype start = text.size();
        text.resize(start + width);
        int rest = value;
        for (qsizetype i = start + width - 1; i >= start; --i, rest /= 10)
            text[i] = QChar(u'0' + rest % 10);
    }
    return text;
}

// Reads "dddd-dd-dd" or "dd:dd:dd" without a format parser; nullopt for any other text.
std::optional<std::array<int, 3>> DigitGroupsOf(const QString& text, int firstWidth,
                                                char16_t separator) {
    // The length and both separator positions are checked before any digit is read. With
    // firstWidth 4 the text must be 10 characters with '-' at indexes 4 and 7.
    if (text.size() != firstWidth + 6 || text.at(firstWidth) != separator ||
        text.at(firstWidth + 3) != separator)
        return std::nullopt;
    std::array<int, 3> values{};
    const int widths[] = {firstWidth, 2, 2};
    qsizetype at = 0;
    // The outer ++at steps over each separator. For "2024-01-05" the groups read indexes 0–3, 5–6
    // and 8–9, giving {2024, 1, 5}. Ranges are left to the caller.
    for (int g = 0; g < 3; ++g, ++at) {
        for (int i = 0; i < widths[g]; ++i, ++at) {
            const char16_t c = text.at(at).unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            values[size_t(g)] = values[size_t(g)] * 10 + (c - u'0');
        }
    }
    return values;
}

} // namespace

// Text fields are fitted to the width without trimming, and a result that comes out empty is
// stored as null. Every other type is trimmed first, so "  " gives null, and is then tried as
// boolean, whole number, or date or time, in that order.
QVariant FromText(const TtbFieldDef& def, const QString& text) {
    if (def.Type == TtbFieldType::String) {
        const QString fitted = AnsiFit(text, def.Size);
        return fitted.isEmpty() ? QVariant() : QVariant(fitted);
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    if (def.Type == TtbFieldType::Boolean)
        return BooleanFromText(def, trimmed);
    if (IsIntegerType(def.Type))
        return IntegerFromText(def, trimmed);
    return DateOrTimeFromText(def, trimmed);
}

// Text comes back unchanged. A double read from a text column is shown by QVariant's own
// formatting. Every other value is shown as a decimal whole number.
QString ToText(const TtbFieldDef& def, const QVariant& stored) {
    if (stored.isNull())
        return QString();
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (stored.typeId() == QMetaType::Double && def.Type == TtbFieldType::String)
        return stored.toString();
    return QString::number(stored.toLongLong());
}

// A boolean stores any non-zero value as 1. A text field stores the decimal form, cut to its width
// by FromText.
QVariant FromInteger(const TtbFieldDef& def, qint64 value) {
    if (IsIntegerType(def.Type))
        return CheckedInteger(def, value);
    if (def.Type == TtbFieldType::Boolean)
        return QVariant(qint64(value != 0 ? 1 : 0));
    if (def.Type == TtbFieldType::String)
        return FromText(def, QString::number(value));
    Refuse(def, QStringLiteral("a date or time field cannot take the number %1").arg(value));
}

// A year of 0 from DecodeDate is refused. The date is otherwise built digit by digit as
// YYYY-MM-DD. A time field refuses a non-finite value; otherwise the date part is dropped and the
// hour taken modulo 24.
QVariant FromDateTime(const TtbFieldDef& def, TDateTime value) {
    if (def.Type == TtbFieldType::Date) {
        int y = 0, m = 0, d = 0;
        DecodeDate(DateOf(value), y, m, d);
        if (y == 0)
            Refuse(def, QStringLiteral("%1 is not a date of the years 1 to 9999").arg(value));
        return QVariant(DigitGroups({{y, 4}, {m, 2}, {d, 2}}, u'-'));
    }
    if (def.Type == TtbFieldType::Time && std::isfinite(value)) {
        int h = 0, mi = 0, s = 0, ms = 0;
        DecodeTime(TimeOf(value), h, mi, s, ms);
        return QVariant(DigitGroups({{h % 24, 2}, {mi, 2}, {s, 2}}, u':'));
    }
    Refuse(def, QStringLiteral("cannot take the date-time %1").arg(value));
}

// A double is taken as a date-time for date and time fields. Otherwise it is cut toward zero by
// the cast, so 3.9 becomes 3. Any type not matched here must convert to a whole number; an empty
// QVariant does not, and is refused.
QVariant FromVariant(const TtbFieldDef& def, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return FromText(def, value.toString());
    case QMetaType::Double:
        if (def.Type == TtbFieldType::Date || def.Type == TtbFieldType::Time)
            return FromDateTime(def, value.toDouble());
        return FromInteger(def, qint64(value.toDouble()));
    case QMetaType::Bool:
        return FromInteger(def, value.toBool() ? 1 : 0);
    default:
        break;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        Refuse(def, QStringLiteral("cannot take a value of type %1").arg(value.typeName()));
    return FromInteger(def, number);
}

} // namespace tbstore

TtbField::TtbField(TtbTable& table, TtbFieldDef def) : FTable(table), FDef(std::move(def)) {}

void TtbField::Refuse(const QString& what) const {
    throw EDatabaseError(
        QStringLiteral("Field \"%1.%2\": %3").arg(FTable.TableName(), FDef.Name, what));
}

// Every reader goes through here, so a refresh the table still owes the current row is made before
// the value is seen.
const QVariant& TtbField::Stored() const {
    FTable.LoadPendingRefresh();
    return FValue;
}

QString TtbField::AsString() const {
    return tbstore::ToText(FDef, Stored());
}

// Null reads as 0. A text value is trimmed and parsed, so "  42 " gives 42. A number outside the
// int range is refused rather than cut.
int TtbField::AsInteger() const {
    if (Stored().isNull())
        return 0;
    if (FDef.Type == TtbFieldType::Date || FDef.Type == TtbFieldType::Time)
        Refuse(QStringLiteral("a date or time is not a number"));
    bool ok = false;
    const qint64 value = FValue.typeId() == QMetaType::QString
                             ? FValue.toString().trimmed().toLongLong(&ok, 10)
                             : FValue.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        Refuse(QStringLiteral("\"%1\" is not a 32-bit whole number").arg(FValue.toString()));
    return int(value);
}

// The fast digit reader is tried first. The Qt parser serves as a second chance for text it
// rejects. A text that neither accepts, such as "2024-02-30", is refused.
TDateTime TtbField::AsDateTime() const {
    if (Stored().isNull())
        return 0;
    const QString text = FValue.toString();
    if (FDef.Type == TtbFieldType::Date) {
        if (const auto ymd = tbstore::DigitGroupsOf(text, 4, u'-');
            ymd && QDate::isValid((*ymd)[0], (*ymd)[1], (*ymd)[2]))
            return EncodeDate((*ymd)[0], (*ymd)[1], (*ymd)[2]);
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return EncodeDate(date.year(), date.month(), date.day());
    } else if (FDef.Type == TtbFieldType::Time) {
        if (const auto hms = tbstore::DigitGroupsOf(text, 2, u':');
            hms && (*hms)[0] < 24 && (*hms)[1] < 60 && (*hms)[2] < 60)
            return EncodeTime((*hms)[0], (*hms)[1], (*hms)[2], 0);
        const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            return EncodeTime(time.hour(), time.minute(), time.second(), 0);
    }
    Refuse(QStringLiteral("\"%1\" is not a stored date or time").arg(text));
}

bool TtbField::AsBoolean() const {
    return AsInteger() != 0;
}

// The table is told of the write before the value is converted. If the conversion throws, the
// assignment never happens, so FValue keeps its old value, the pending row is dropped and the
// exception is passed on.
template <typename Convert> void TtbField::Write(Convert convert) {
    FTable.BeginFieldWrite(*this);
    try {
        FValue = convert();
    } catch (...) {
        FTable.DropPendingRow();
        throw;
    }
}

void TtbField::SetAsString(const QString& value) {
    Write([&] { return tbstore::FromText(FDef, value); });
}

void TtbField::SetAsInteger(int value) {
    Write([&] { return tbstore::FromInteger(FDef, value); });
}

void TtbField::SetAsDateTime(TDateTime value) {
    Write([&] { return tbstore::FromDateTime(FDef, value); });
}

void TtbField::SetAsBoolean(bool value) {
    Write([&] { return tbstore::FromInteger(FDef, value ? 1 : 0); });
}

// Goes through Write like every setter, so the table learns of the write in the same way and
// stores null.
void TtbField::Clear() {
    Write([] { return QVariant(); });
}
