// Date-time helpers.
#include "Ztimrtns.h"

#include "util/strrtns.h"

#include <tuple>

namespace {

// Tuples compare element by element, so the key orders by year, month, day, hour and minute and
// ignores seconds.
std::tuple<int, int, int, int, int> MinuteKey(TDateTime v) {
    int y, m, d, h, mi, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, mi, s, ms);
    return {y, m, d, h, mi};
}

} // namespace

bool IsDtMinsLT(TDateTime A, TDateTime B) {
    return MinuteKey(A) < MinuteKey(B);
}

bool IsDtMinsGE(TDateTime A, TDateTime B) {
    return !IsDtMinsLT(A, B);
}

TDateTime DropDateTimeSecs(TDateTime aDateTime) {
    int y, m, d, h, mi, s, ms;
    DecodeDate(aDateTime, y, m, d);
    DecodeTime(aDateTime, h, mi, s, ms);
    // Decoding rounds to the millisecond first, so 10:14:59.9996 becomes 10:15:00 and stays 10:15,
    // not 10:14.
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, mi, 0, 0));
}

TDateTime MinsToDateTime(int xmin) {
    if (xmin < 0)
        return NoDateValue;
    // 1530 minutes: 1 whole day, 25 % 24 = 1 hour and 30 minutes, giving 1.0625.
    return TDateTime(xmin / 1440) + EncodeTime(xmin / 60 % 24, xmin % 60, 0, 0);
}

QString DateTimeToStdDateStr(TDateTime xdt) {
    int y, m, d;
    DecodeDate(xdt, y, m, d);
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1.%2.%3").arg(y, 4, 10, zero).arg(m, 2, 10, zero).arg(d, 2, 10, zero);
}

TDateTime GetDateTimeFromStdDateStr(const QString& AStddateStr) {
    const QString s = ASTrim(AStddateStr);
    if (s.size() < 10)
        return NoDateValue;
    const auto number = [&s](int from, int count) {
        return ForceToNumStr(s.mid(from, count)).toInt();
    };
    // Only fixed positions are read, so the separators at indexes 4 and 7 may be any character.
    return EncodeDate(number(0, 4), number(5, 2), number(8, 2));
}
