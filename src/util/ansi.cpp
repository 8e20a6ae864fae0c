// Windows-1252 conversions.
#include "ansi.h"

#include <QList>

#include <array>

namespace {

// The characters of bytes 0x80..0x9F; the five bytes without one stand for the same code.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Below 0x80 and from 0xA0 to 0xFF the code point is the byte; otherwise a match's index in the
// table, added to 0x80, gives the byte.
char ToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (size_t i = 0; i < Cp1252High.size(); ++i) {
        if (Cp1252High[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

QChar FromCp1252(quint8 b) {
    return (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
}

} // namespace

QByteArray ToAnsi(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character outside the basic plane becomes one '?', not
    // two.
    for (const char32_t c : text.toUcs4())
        bytes.append(ToCp1252(c));
    return bytes;
}

QString FromAnsi(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(FromCp1252(quint8(b)));
    return text;
}

QString AnsiFit(const QString& text, qsizetype maxChars) {
    // Cutting bytes, one per character, counts as the field stores them; characters outside the
    // code page come back as '?'.
    return FromAnsi(ToAnsi(text).left(maxChars));
}
