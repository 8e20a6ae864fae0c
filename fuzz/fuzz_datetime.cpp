// The record time and number routines, checked against an independent reading with Qt's
// calendar: a record time decodes exactly when its pieces are numbers of an existing date and
// time, a record number exactly when it is a sign and digits, and shifts along the calendar
// agree with Qt's on both sides of 1899-12-30.
#include "fuzz_support.h"

#include "callins/callins.h"
#include "time/Ztimrtns.h"
#include "time/tdatetime.h"

#include <QDateTime>
#include <QRegularExpression>

#include <climits>

namespace {

const QRegularExpression& SignAndDigits() {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    return number;
}

std::optional<int> Piece(const QString& text, int from, int length) {
    const QString piece = text.mid(from, length).trimmed();
    if (text.size() < from + length || !SignAndDigits().match(piece).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = piece.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The moment of a record time, or an invalid one.
QDateTime Independent(const QString& text) {
    const auto y = Piece(text, 0, 4), mo = Piece(text, 5, 2), d = Piece(text, 8, 2);
    const auto h = Piece(text, 11, 2), mi = Piece(text, 14, 2), s = Piece(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *y < 1 || !QTime::isValid(*h, *mi, *s, 0))
        return QDateTime();
    const QDate date(*y, *mo, *d);
    return date.isValid() ? QDateTime(date, QTime(*h, *mi, *s), Qt::UTC) : QDateTime();
}

void CheckRecordTime(const QString& text) {
    const QDateTime expected = Independent(text);
    TDateTime decoded = 0;
    bool ok = true;
    try {
        decoded = EnCodeDateAndT(text);
    } catch (const ECallInConvertError&) {
        ok = false;
    }
    FuzzCheck(ok == expected.isValid(), "a record time is taken wrongly", text);
    if (!ok)
        return;
    const QDateTime got = QDateTimeFromDateTime(decoded);
    FuzzCheck(got.date() == expected.date() && got.time() == expected.time(),
              "a record time decodes to another moment", text);
    // Shifted by up to a day either way, as the dispatch zone does.
    const int minutes = (text.size() > 20 ? text.at(20).unicode() : 0) % 2881 - 1440;
    const QDateTime shifted = expected.addSecs(qint64(minutes) * 60);
    const QDateTime moved = QDateTimeFromDateTime(ShiftDateTime(decoded, minutes / 1440.0));
    if (shifted.date().year() >= 1 && shifted.date().year() <= 9999)
        FuzzCheck(moved.date() == shifted.date() && moved.time() == shifted.time(),
                  "a shift lands elsewhere", text + QStringLiteral(" %1").arg(minutes));
}

void CheckRecordInt(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    const bool expected =
        SignAndDigits().match(trimmed).hasMatch() && ok && value >= INT_MIN && value <= INT_MAX;
    const std::optional<int> got = RecordIntOf(text);
    FuzzCheck(got.has_value() == expected, "a record number is taken wrongly", text);
    if (got)
        FuzzCheck(*got == value, "a record number has another value", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckRecordTime(text);
    CheckRecordInt(text);
    GetDateTimeFromStdDateStr(text);
    IsStorableRecordId(text);
    return 0;
}
