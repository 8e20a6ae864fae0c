// Reading and writing INI files with the Windows profile semantics.
#include "inifiles.h"

#include "strrtns.h"

#include "platform/files.h"
#include "platform/replacefile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray CrLf = QByteArrayLiteral("\r\n");
const QByteArray Lf = QByteArrayLiteral("\n");

QString TrimBlanksAndControls(const QString& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= 32)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 32)
        --last;
    return s.mid(first, last - first);
}

enum class TLineKind { Blank, Comment, Section, Key, Other };

// One line of a file: where its text and its line end lie in the bytes, and what it holds.
struct TIniLine {
    qsizetype Start = 0; // first byte of the text
    qsizetype End = 0;   // one past the last byte of the text
    qsizetype Next = 0;  // first byte after the line end ("\r\n", "\n" or none at the end)
    TLineKind Kind = TLineKind::Other;
    QString Name;  // section or key, trimmed
    QString Value; // the text after '=' of a key line
};

// One section: its header line and the lines up to the next header.
struct TSectionSpan {
    qsizetype Header = 0; // the section's header line
    qsizetype End = 0;    // the next header line, or the number of lines
};

// The checks run in a fixed order, and the first one that matches decides: blank, then comment,
// then section, then key. So ";a=b" is a comment, "[a=b]" is a section, and "[x=1", which has no
// ']', is a key named "[x".
void Classify(TIniLine& line, const QString& text) {
    const QString trimmed = TrimBlanksAndControls(text);
    if (trimmed.isEmpty()) {
        line.Kind = TLineKind::Blank;
    } else if (trimmed.startsWith(QLatin1Char(';'))) {
        line.Kind = TLineKind::Comment;
    } else if (const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
               trimmed.startsWith(QLatin1Char('[')) && close > 0) {
        // The last ']' closes the name, so a name may hold brackets ("MIRN=http://[::1]").
        line.Kind = TLineKind::Section;
        line.Name = TrimBlanksAndControls(trimmed.mid(1, close - 1));
    } else if (const qsizetype eq = trimmed.indexOf(QLatin1Char('=')); eq >= 0) {
        line.Kind = TLineKind::Key;
        line.Name = TrimBlanksAndControls(trimmed.left(eq));
        // Only the part before '=' is trimmed here. A value keeps its leading blanks until
        // ReadValue trims it.
        line.Value = trimmed.mid(eq + 1);
    }
}

QList<TIniLine> SplitLines(const QByteArray& content) {
    QList<TIniLine> lines;
    // When the content starts with the UTF-8 byte-order mark, the first line begins at byte 3, so
    // no line's text holds the mark and it is never compared with a section name.
    qsizetype pos = content.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    while (pos < content.size()) {
        TIniLine line;
        line.Start = pos;
        const qsizetype lf = content.indexOf('\n', pos);
        line.Next = lf < 0 ? content.size() : lf + 1;
        // A '\r' is cut off only when it sits right before '\n'. For "a=1\r\nb=2" the first line
        // is Start 0, End 3, Next 5 and the second is Start 5, End 8, Next 8. A trailing "\n" adds
        // no empty last line, because the loop stops when pos reaches the size.
        line.End = lf < 0 ? content.size() : (lf > pos && content.at(lf - 1) == '\r' ? lf - 1 : lf);
        Classify(line, QString::fromUtf8(content.mid(line.Start, line.End - line.Start)));
        lines.append(line);
        pos = line.Next;
    }
    return lines;
}

// Only the first header whose name matches under UTrimEq counts. Its span ends at the next header
// of any name, so keys in a later section of the same name are never found.
std::optional<TSectionSpan> FindSection(const QList<TIniLine>& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].Kind != TLineKind::Section || !UTrimEq(lines[i].Name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && lines[end].Kind != TLineKind::Section)
            ++end;
        return TSectionSpan{i, end};
    }
    return std::nullopt;
}

qsizetype FindKey(const QList<TIniLine>& lines, const TSectionSpan& span, const QString& key) {
    for (qsizetype i = span.Header + 1; i < span.End; ++i) {
        if (lines[i].Kind == TLineKind::Key && UTrimEq(lines[i].Name, key))
            return i;
    }
    return -1;
}

// Comment lines count as non-blank. When the section holds only blank lines, the result is the
// header itself, so a new key goes right under it.
qsizetype LastNonBlank(const QList<TIniLine>& lines, const TSectionSpan& span) {
    qsizetype last = span.End - 1;
    while (last > span.Header && lines[last].Kind == TLineKind::Blank)
        --last;
    return last;
}

// This is false only for a last line that ends the file without "\r\n" or "\n".
bool HasLineEnd(const TIniLine& line) {
    return line.Next > line.End;
}

// A tie gives CrLf, and so does content with no line ends at all. For example, two CR LF lines and
// two LF lines give CrLf.
QByteArray DominantLineEnd(const QList<TIniLine>& lines) {
    qsizetype crlf = 0;
    qsizetype lf = 0;
    for (const TIniLine& line : lines) {
        if (line.Next - line.End == 2)
            ++crlf;
        else if (line.Next - line.End == 1)
            ++lf;
    }
    return lf > crlf ? Lf : CrLf;
}

// Exactly one pair of quotes is removed, and only when both ends hold the same quote character.
// "'a\"" and a lone "\"" stay as they are.
QString Unquote(const QString& value) {
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''));
    return quoted ? value.mid(1, value.size() - 2) : value;
}

// When the character at index 2046 is a high surrogate, it is dropped as well, so the result is
// 2046 characters long.
QString Clip(const QString& value) {
    if (value.size() <= inifile::MaxValueLength)
        return value;
    QString clipped = value.left(inifile::MaxValueLength);
    if (clipped.back().isHighSurrogate()) // never leave half a character
        clipped.chop(1);
    return clipped;
}

// For "[A]\nx=1", which has no final newline, and an eol of "\n", the result is
// "[A]\nx=1\n\n[S]\nk=v\n". Empty content gives just the header and the entry. A blank last line
// gets no second blank line.
QByteArray AppendSection(const QByteArray& content, const QList<TIniLine>& lines,
                         const QByteArray& eol, const QString& section, const QByteArray& entry) {
    QByteArray result = content;
    if (!lines.isEmpty() && !HasLineEnd(lines.last()))
        result += eol;
    if (!lines.isEmpty() && lines.last().Kind != TLineKind::Blank)
        result += eol; // a blank line between sections
    return result + (QLatin1Char('[') + section + QLatin1Char(']')).toUtf8() + eol + entry + eol;
}

// The value of an ASCII digit in the base; -1 for anything else.
int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The digits' magnitude, or nullopt when a character is not a digit or it exceeds the limit.
std::optional<quint64> ParseMagnitude(QStringView digits, int base, quint64 limit) {
    if (digits.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    for (const QChar c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    return magnitude;
}

enum class TReadResult { Missing, Read, Failed };

// content is assigned only after the open succeeds. Missing is returned only when the open fails
// and nothing exists at path.
TReadResult ReadFileBytes(const QString& path, QByteArray& content) {
    QFile file(path);
    // Opened first: whether it is there is asked only when that fails.
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? TReadResult::Failed : TReadResult::Missing;
    content = file.readAll();
    return file.error() == QFileDevice::NoError ? TReadResult::Read : TReadResult::Failed;
}

// Temporary file and rename: the old file stays whole until the new one is complete.
void WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         platform::TReplaceDurability durability) {
    QString error;
    // The reason text filled in by ReplaceFile becomes the exception's reason, and path is named
    // as the file.
    if (!platform::ReplaceFile(path, bytes, durability, error))
        throw EIniFileException(path, error);
}

std::string ExceptionMessage(const QString& fileName, const QString& reason) {
    // CR LF, as every line break of a text that may reach the log.
    return QStringLiteral("SetIniStr Error:\r\nCannot write the INI file \"%1\": %2")
        .arg(fileName, reason)
        .toStdString();
}

} // namespace

EIniFileException::EIniFileException(const QString& fileName, const QString& reason)
    : std::runtime_error(ExceptionMessage(fileName, reason)), FFileName(fileName) {}

namespace inifile {

std::optional<QString> ReadValue(const QByteArray& content, const QString& section,
                                 const QString& key) {
    const QList<TIniLine> lines = SplitLines(content);
    const std::optional<TSectionSpan> span = FindSection(lines, section);
    if (!span)
        return std::nullopt;
    const qsizetype at = FindKey(lines, *span, key);
    if (at < 0)
        return std::nullopt;
    // The value is trimmed, then unquoted, then clipped. The line "k = \"a b\"" has the Value "
    // \"a b\"", which becomes "a b".
    return Clip(Unquote(TrimBlanksAndControls(lines[at].Value)));
}

QByteArray WriteValue(const QByteArray& content, const QString& section, const QString& key,
                      const QString& value) {
    const QList<TIniLine> lines = SplitLines(content);
    // The line end is taken from the content as given, so repeated calls from WriteIniValues keep
    // choosing the same ending.
    const QByteArray eol = DominantLineEnd(lines);
    // The key is written trimmed but in the caller's letter case. The value is written as given,
    // without quotes.
    const QByteArray entry = (TrimBlanksAndControls(key) + QLatin1Char('=') + value).toUtf8();
    const std::optional<TSectionSpan> span = FindSection(lines, section);
    if (!span)
        return AppendSection(content, lines, eol, TrimBlanksAndControls(section), entry);
    QByteArray result = content;
    if (const qsizetype at = FindKey(lines, *span, key); at >= 0)
        return result.replace(lines[at].Start, lines[at].End - lines[at].Start, entry);
    const TIniLine& last = lines[LastNonBlank(lines, *span)];
    // Inserting after the last non-blank line keeps the blank lines that separate this section
    // from the next one after the new entry. When that line ends the file without a line end, eol
    // goes first.
    return result.insert(last.Next, (HasLineEnd(last) ? QByteArray() : eol) + entry + eol);
}

QStringList SectionNames(const QByteArray& content) {
    QStringList names;
    // Duplicate and empty names are listed as they occur.
    for (const TIniLine& line : SplitLines(content)) {
        if (line.Kind == TLineKind::Section)
            names << line.Name;
    }
    return names;
}

QByteArray RemoveSections(const QByteArray& content,
                          const std::function<bool(const QString&)>& erase) {
    const QList<TIniLine> lines = SplitLines(content);
    QByteArray result = content.startsWith(Utf8Bom) ? Utf8Bom : QByteArray();
    // erasing starts false, so lines before the first header are always kept. The predicate is
    // asked once per header, with the trimmed name, and its answer holds until the next header.
    bool erasing = false;
    for (const TIniLine& line : lines) {
        if (line.Kind == TLineKind::Section)
            erasing = erase(line.Name);
        if (!erasing)
            result += content.mid(line.Start, line.Next - line.Start);
    }
    return result;
}

QString WriteProblem(const QString& section, const QString& key, const QString& value) {
    const auto hasLineBreak = [](const QString& s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
    };
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return QStringLiteral("a section, key or value holds a line break");
    // The key is trimmed here just as WriteValue trims it, so leading blanks cannot hide a '[' or
    // ';'.
    const QString name = TrimBlanksAndControls(key);
    if (name.contains(QLatin1Char('=')))
        return QStringLiteral("the key \"%1\" holds '='").arg(name);
    if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char(';')))
        return QStringLiteral("the key \"%1\" would read as a section or a comment").arg(name);
    return QString();
}

// No blanks are allowed anywhere, and "" gives nullopt. "+-1" fails because '-' is not a digit.
// "-$1" gives -1.
std::optional<qint32> ParseInt(const QString& text) {
    QStringView rest(text);
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative || rest.startsWith(QLatin1Char('+')))
        rest = rest.mid(1);
    const bool dollar = rest.startsWith(QLatin1Char('$'));
    if (dollar || rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Hexadecimal is a 32-bit pattern: "$FFFFFFFF" is -1.
        const auto bits = ParseMagnitude(rest.mid(dollar ? 1 : 2), 16, 0xFFFFFFFFu);
        if (!bits)
            return std::nullopt;
        const auto pattern = static_cast<quint32>(*bits);
        // The subtraction wraps modulo 2^32, so "-$FFFFFFFF" gives 1.
        return static_cast<qint32>(negative ? 0u - pattern : pattern);
    }
    // The negative limit is one larger, so "-2147483648" is accepted while "2147483648" is not.
    const quint64 limit = negative ? 2147483648u : 2147483647u;
    const auto magnitude = ParseMagnitude(rest, 10, limit);
    if (!magnitude)
        return std::nullopt;
    // Negating in 64 bits keeps 2147483648 from overflowing before the cast.
    return static_cast<qint32>(negative ? -static_cast<qint64>(*magnitude)
                                        : static_cast<qint64>(*magnitude));
}

} // namespace inifile

namespace {

// The values into the file named fileName, found at path (a family file already resolved).
void WriteIniValues(const QString& fileName, const QString& path, const QString& section,
                    const QList<QPair<QString, QString>>& values,
                    platform::TReplaceDurability durability) {
    // Every pair is checked before the file is read, so one bad pair means nothing is written.
    for (const auto& [key, value] : values) {
        if (const QString problem = inifile::WriteProblem(section, key, value); !problem.isEmpty())
            throw EIniFileException(fileName, problem);
    }
    QByteArray content;
    // A missing file reads as empty content, so the section is created in a new file.
    const TReadResult read = ReadFileBytes(path, content);
    // Writing without the old lines would lose them.
    if (read == TReadResult::Failed)
        throw EIniFileException(path, QStringLiteral("the existing file cannot be read"));
    QByteArray updated = content;
    for (const auto& [key, value] : values)
        updated = inifile::WriteValue(updated, section, key, value);
    // A file that was missing is always written, even when values is empty and the result is
    // empty.
    if (read == TReadResult::Read && updated == content)
        return;
    WriteFileAtomically(path, updated, durability);
}

} // namespace

QString GetIniStr(const QString& fileName, const QString& section, const QString& key) {
    QByteArray content;
    // A missing file and an unreadable one both give "".
    if (ReadFileBytes(platform::ResolveFamilyFile(fileName), content) != TReadResult::Read)
        return QString();
    return inifile::ReadValue(content, section, key).value_or(QString());
}

int GetIniInt(const QString& fileName, const QString& section, const QString& key) {
    // "abc" gives 0, and "$10" gives 16.
    return inifile::ParseInt(GetIniStr(fileName, section, key)).value_or(0);
}

bool GetIniBoolean(const QString& fileName, const QString& section, const QString& key) {
    // "01" gives true, while "true" and "2" give false.
    return GetIniInt(fileName, section, key) == 1;
}

void SetIniStr(const QString& fileName, const QString& section, const QString& key,
               const QString& value, platform::TReplaceDurability durability) {
    SetIniValues(fileName, section, {{key, value}}, durability);
}

void SetIniValues(const QString& fileName, const QString& section,
                  const QList<QPair<QString, QString>>& values,
                  platform::TReplaceDurability durability) {
    WriteIniValues(fileName, platform::ResolveFamilyFile(fileName), section, values, durability);
}

bool UpdateIniStr(const QString& fileName, const QString& section, const QString& key,
                  const QString& value, platform::TReplaceDurability durability) {
    const QString path = platform::ResolveFamilyFile(fileName);
    // isFile is false both for a missing name and for a directory.
    if (!QFileInfo(path).isFile())
        return false;
    WriteIniValues(fileName, path, section, {{key, value}}, durability);
    return true;
}

QStringList GetIniSectionNames(const QString& fileName) {
    QByteArray content;
    if (ReadFileBytes(platform::ResolveFamilyFile(fileName), content) != TReadResult::Read)
        return {};
    return inifile::SectionNames(content);
}

void EraseIniSections(const QString& fileName, const std::function<bool(const QString&)>& erase) {
    const QString path = platform::ResolveFamilyFile(fileName);
    QByteArray content;
    const TReadResult read = ReadFileBytes(path, content);
    if (read == TReadResult::Missing)
        return;
    // The exception names the resolved path rather than fileName.
    if (read == TReadResult::Failed)
        throw EIniFileException(path, QStringLiteral("the existing file cannot be read"));
    const QByteArray updated = inifile::RemoveSections(content, erase);
    if (updated != content)
        WriteFileAtomically(path, updated, platform::TReplaceDurability::Durable);
}
