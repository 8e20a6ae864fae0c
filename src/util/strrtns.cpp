// Text routines: field splitting, fitting, trimming and comparing.
#include "strrtns.h"

#include <QStringView>

#include <limits>

namespace {

bool IsBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}

QChar AsciiUpper(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

// Position (0-based) of the first occurrence of delimiter at or after from; -1 when there is
// none. An empty delimiter is never found.
qsizetype FindDelimiter(const QString& s, const QString& delimiter, qsizetype from) {
    if (delimiter.isEmpty())
        return -1;
    return s.indexOf(delimiter, from, Qt::CaseSensitive);
}

template <typename Pred> QString TrimIf(const QString& s, Pred isTrimmed) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && isTrimmed(s.at(first)))
        ++first;
    while (last > first && isTrimmed(s.at(last - 1)))
        --last;
    return s.mid(first, last - first);
}

} // namespace

quint16 ParseCount(const QString& s, const QString& delimiter) {
    // The count stops at the 16-bit maximum instead of wrapping to a small number, so that
    // ParseString still finds every field that a 16-bit field number can name.
    constexpr quint16 maxCount = std::numeric_limits<quint16>::max();
    quint16 count = 1;
    qsizetype at = FindDelimiter(s, delimiter, 0);
    while (at >= 0 && count < maxCount) {
        ++count;
        at = FindDelimiter(s, delimiter, at + delimiter.size());
    }
    return count;
}

QString ParseString(const QString& s, const QString& delimiter, quint16 fieldNo) {
    if (ParseCount(s, delimiter) < fieldNo)
        return QString();
    qsizetype start = 0;
    for (int field = 2; field <= fieldNo; ++field)
        start = FindDelimiter(s, delimiter, start) + delimiter.size();
    const qsizetype end = FindDelimiter(s, delimiter, start);
    return end < 0 ? s.mid(start) : s.mid(start, end - start);
}

QString Spaces(int count) {
    return GenStr(count, QLatin1Char(' '));
}

QString GenStr(int count, QChar c) {
    return count > 0 ? QString(count, c) : QString();
}

QString UTrim(const QString& s) {
    QString result = TrimIf(s, IsBlankOrControl);
    for (QChar& c : result)
        c = AsciiUpper(c);
    return result;
}

bool UTrimEq(const QString& a, const QString& b) {
    return UTrim(a) == UTrim(b);
}

QString ForceToNumStr(const QString& s) {
    QString result = s;
    for (QChar& c : result) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            c = QLatin1Char('1');
    }
    return result;
}

QString LeftFit(const QString& s, quint16 width) {
    return s.size() < width ? s + Spaces(width - static_cast<int>(s.size())) : s.left(width);
}

QString RightFit(const QString& s, quint16 width) {
    return s.size() < width ? Spaces(width - static_cast<int>(s.size())) + s : s.left(width);
}

bool StrBeginBy(const QString& s, const QString& prefix) {
    return s.size() >= prefix.size() && QStringView(s).first(prefix.size()) == QStringView(prefix);
}

QString ASTrim(const QString& s) {
    return TrimIf(s, [](QChar c) { return c == QLatin1Char(' '); });
}
