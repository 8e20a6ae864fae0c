// Text routines used everywhere.
#pragma once

#include <QChar>
#include <QString>

// Text routines used everywhere: field splitting, fitting, trimming and comparing. Counts,
// field numbers and widths are 16-bit.

// The number of fields of s separated by delimiter: its occurrences plus one. An empty s or
// an empty delimiter gives 1. The delimiter may be longer than one character ("~|~").
quint16 ParseCount(const QString& s, const QString& delimiter);

// Field number fieldNo of s, counted from 1 (0 behaves as 1); empty when s has fewer fields.
// Empty fields count: "a;;c" has three fields, and a trailing delimiter adds an empty last one.
QString ParseString(const QString& s, const QString& delimiter, quint16 fieldNo);

// count spaces; empty when count is 0 or negative.
QString Spaces(int count);

// count copies of c; empty when count is 0 or negative.
QString GenStr(int count, QChar c);

// s without leading and trailing characters of code 32 or less, ASCII letters upper-cased
// (other letters stay as they are).
QString UTrim(const QString& s);

// True when UTrim(a) and UTrim(b) are equal character for character.
bool UTrimEq(const QString& a, const QString& b);

// s with every character outside '0'..'9' replaced by '1'.
QString ForceToNumStr(const QString& s);

// s padded with spaces on the right to width characters, or its first width characters.
QString LeftFit(const QString& s, quint16 width);

// s padded with spaces on the left to width characters, or its first width characters (the
// first ones, not the last).
QString RightFit(const QString& s, quint16 width);

// True when s starts with prefix exactly (letter case counts); an empty prefix always matches.
bool StrBeginBy(const QString& s, const QString& prefix);

// s without leading and trailing spaces (code 32 only; tabs stay).
QString ASTrim(const QString& s);
