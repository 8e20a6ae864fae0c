// The single-byte code page of records, tables and the shared block: Windows-1252.
#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code page of record fields, table texts and the shared block: Windows-1252.
// A character it cannot hold becomes "?".

QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

// The text as such a field holds it: converted and cut to its first maxChars characters.
QString AnsiFit(const QString& text, qsizetype maxChars);
