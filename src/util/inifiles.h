// INI (profile) files with the semantics the family's programs expect.
#pragma once

#include "platform/replacefile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

// INI (profile) files with the semantics the family's programs expect: sections and keys
// compare without regard to ASCII letter case and lose their surrounding blanks and control
// characters; the first matching section, and the first matching key in it, win; a value
// loses its surrounding blanks and one pair of enclosing quotes (" or '); lines starting
// with ';' are comments; CR LF and LF both end lines; a UTF-8 byte-order mark is allowed.
// Files are UTF-8. The file name is resolved to an existing file whose name differs only in
// ASCII letter case. Nothing is kept between calls.

// A write that the system refused; the message names the file.
class EIniFileException : public std::runtime_error {
public:
    EIniFileException(const QString& fileName, const QString& reason);

    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
};

// The value, at most 2047 characters; "" when the file, section or key is missing.
QString GetIniStr(const QString& fileName, const QString& section, const QString& key);

// The value as a 32-bit integer (see inifile::ParseInt); 0 when missing or not a number.
int GetIniInt(const QString& fileName, const QString& section, const QString& key);

// True only when GetIniInt gives exactly 1.
bool GetIniBoolean(const QString& fileName, const QString& section, const QString& key);

// Writes key=value into the section, creating the file (not its folder) and the section
// when needed; every other line stays as it was, byte for byte. The file is replaced
// atomically. Throws EIniFileException when the file cannot be read or written, or when the
// section, key or value cannot be stored as one line. A Durable write is on disk when it
// returns; WholeOnly keeps the file whole through a power cut but may lose the new value.
void SetIniStr(const QString& fileName, const QString& section, const QString& key,
               const QString& value,
               platform::TReplaceDurability durability = platform::TReplaceDurability::Durable);

// SetIniStr of several keys of one section, in one replacement of the file.
void SetIniValues(const QString& fileName, const QString& section,
                  const QList<QPair<QString, QString>>& values,
                  platform::TReplaceDurability durability = platform::TReplaceDurability::Durable);

// SetIniStr into a file that is there already: false, writing nothing, when the name is
// not a file (another program's settings file is never made where that program is not).
bool UpdateIniStr(const QString& fileName, const QString& section, const QString& key,
                  const QString& value, platform::TReplaceDurability durability);

// The names of the file's sections, in file order; empty when the file is missing.
QStringList GetIniSectionNames(const QString& fileName);

// Removes every section whose name the predicate accepts (its header and its lines up to the
// next section), replacing the file atomically; nothing is written when none matches.
// Throws EIniFileException when the file cannot be read or written.
void EraseIniSections(const QString& fileName, const std::function<bool(const QString&)>& erase);

// The text rules behind the routines above, on a file's bytes.
namespace inifile {

// The longest value returned, as the system's 2048-character buffer allows.
constexpr qsizetype MaxValueLength = 2047;

// The value of the key in the first matching section; nullopt when either is missing.
std::optional<QString> ReadValue(const QByteArray& content, const QString& section,
                                 const QString& key);

// The content with key=value set: the first matching key's line is replaced (keeping its
// line end); else the line goes after the last non-blank line of the first matching
// section; else a new section is appended at the end, after a blank line. New lines end the
// way most lines of the content end (CR LF when there are none).
QByteArray WriteValue(const QByteArray& content, const QString& section, const QString& key,
                      const QString& value);

// The section names, in order.
QStringList SectionNames(const QByteArray& content);

// The content without the sections whose names the predicate accepts.
QByteArray RemoveSections(const QByteArray& content,
                          const std::function<bool(const QString&)>& erase);

// Why section, key and value cannot be written as one line and read back; "" when they can.
QString WriteProblem(const QString& section, const QString& key, const QString& value);

// Decimal, or hexadecimal after "$", "0x" or "0X" (at most 32 bits, taken as signed:
// "$FFFFFFFF" is -1), with an optional leading sign; nullopt when the text is not such a
// number or is out of the signed 32-bit range.
std::optional<qint32> ParseInt(const QString& text);

} // namespace inifile
