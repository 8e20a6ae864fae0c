// Comparing names without regard to ASCII letter case, as the family does.
#pragma once

#include <QString>

namespace platform {

// The family compares names (files, windows, messages) as Windows does for plain ASCII:
// only the letters A to Z and a to z are folded, every other character must match exactly.
inline QChar AsciiLower(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

inline bool AsciiEqualsIgnoreCase(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace platform
