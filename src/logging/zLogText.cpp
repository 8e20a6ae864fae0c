// Time stamps, word wrap and line texts of the loggers.
#include "zLogText.h"

#include "platform/clock.h"

#include <QSysInfo>

#include <algorithm>

namespace {

// Indexed by QDate::dayOfWeek() - 1, so the list must start at Monday. Indexed by month - 1 the
// same way, January first.
const char* const DayAbbrs[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const MonthAbbrs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads with leading zeros up to the width but never cuts a longer value: Digits(7, 2) gives "07"
// and Digits(2024, 2) stays "2024".
QString Digits(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// "15Jan2024".
QString DayMonthYear(const QDate& date) {
    return Digits(date.day(), 2) + EnglishMonthAbbr(date) + Digits(date.year(), 4);
}

// "13:45:02", hours 00-23.
QString HoursMinutesSeconds(const QTime& time) {
    return Digits(time.hour(), 2) + QLatin1Char(':') + Digits(time.minute(), 2) + QLatin1Char(':') +
           Digits(time.second(), 2);
}

bool IsBreakChar(QChar c) {
    return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char(',') ||
           c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(':');
}

bool IsQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// Wraps a piece of text that holds no CR LF of its own.
QString WrapPiece(const QString& piece, int maxCol) {
    QString result;
    qsizetype lineStart = 0;
    qsizetype lastBreak = -1; // the last break character of the line, outside quotation marks
    QChar quote;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        // Character i would stand in column maxCol + 1: end the line after its last break.
        if (i - lineStart >= maxCol && lastBreak >= lineStart) {
            result += piece.mid(lineStart, lastBreak - lineStart + 1) + LogLineBreak;
            lineStart = lastBreak + 1;
        }
        const QChar c = piece.at(i);
        // Inside quotation marks no break is recorded, and only the same mark ends the quote. An
        // unclosed quote therefore keeps the rest of the piece on one line.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (IsQuote(c)) {
            quote = c;
        } else if (IsBreakChar(c)) {
            lastBreak = i;
        }
    }
    return result + piece.mid(lineStart);
}

// Characters that end a line for some reader of the file (CR and LF are handled apart).
bool IsOtherLineBreak(char16_t c) {
    return c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Indexed by the code 0x00..0x1F, so VisibleControl reads this table only when c is below 0x20.
const char* const ControlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                    "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                    "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// "<NUL>", "<ESC>", "<DEL>", "<U+0090>".
QString VisibleControl(char16_t c) {
    if (c < 0x20)
        return QLatin1Char('<') + QLatin1String(ControlNames[c]) + QLatin1Char('>');
    if (c == 0x7F)
        return QStringLiteral("<DEL>");
    // Other controls are shown by code with four hex digits. toUpper changes only the hex letters,
    // so 0x9B gives "<U+009B>" and U+2028 gives "<U+2028>".
    return QStringLiteral("<U+%1>").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool IsControl(char16_t c) {
    // Covers the C0 range, DEL and the C1 range 0x80..0x9F.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString EnglishDayAbbr(const QDate& date) {
    // An invalid date gives 0 here, which falls outside 1..7 and so returns an empty text. The
    // month check below works the same way.
    const int day = date.dayOfWeek(); // 1 = Monday
    return day >= 1 && day <= 7 ? QString::fromLatin1(DayAbbrs[day - 1]) : QString();
}

QString EnglishMonthAbbr(const QDate& date) {
    const int month = date.month();
    return month >= 1 && month <= 12 ? QString::fromLatin1(MonthAbbrs[month - 1]) : QString();
}

QString LogDateTimeStamp(const QDateTime& moment) {
    return QLatin1Char('[') + EnglishDayAbbr(moment.date()) + QLatin1Char(' ') +
           DayMonthYear(moment.date()) + QLatin1Char(' ') + HoursMinutesSeconds(moment.time()) +
           QLatin1Char(']');
}

QString LogTimeStamp(const QDateTime& moment) {
    return QLatin1Char('[') + HoursMinutesSeconds(moment.time()) + QLatin1Char(']');
}

QString LogFileStamp(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    // The year is cut to two digits (2024 gives "24") and the parts run from year down to second,
    // so names sort by time. The readable day and date follow after underscores.
    return Digits(date.year() % 100, 2) + Digits(date.month(), 2) + Digits(date.day(), 2) +
           Digits(time.hour(), 2) + Digits(time.minute(), 2) + Digits(time.second(), 2) +
           QLatin1Char('_') + EnglishDayAbbr(date) + QLatin1Char('_') + DayMonthYear(date);
}

QString LogTitleTime(const QDateTime& moment) {
    const QTime time = moment.time();
    // Hour 0 shows as 12 AM, hour 12 as 12 PM and hour 13 as 01 PM.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return EnglishDayAbbr(moment.date()) + QStringLiteral(", ") + DayMonthYear(moment.date()) +
           QStringLiteral(", ") + Digits(hour12, 2) + QLatin1Char(':') + Digits(time.minute(), 2) +
           QLatin1Char(':') + Digits(time.second(), 2) +
           (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString LogStamp() {
    return LogDateTimeStamp(platform::Clock().Now());
}

QString WrapLogText(const QString& text, int maxCol) {
    // The common line: short and without breaks of its own, nothing to wrap.
    if (text.size() <= maxCol && !text.contains(LogLineBreak))
        return text;
    // Each piece between existing CR LFs is wrapped on its own, so an existing break starts the
    // column count again at zero.
    QStringList pieces = text.split(LogLineBreak);
    for (QString& piece : pieces)
        piece = WrapPiece(piece, maxCol);
    return pieces.join(LogLineBreak);
}

namespace {

// Whether the character is written other than as it stands.
bool NeedsLogLineChange(char16_t c) {
    // The tab is the only control character that is kept as it stands.
    return c == u'\r' || c == u'\n' || IsOtherLineBreak(c) || (c != u'\t' && IsControl(c));
}

} // namespace

QString LogLineText(const QString& text) {
    // The common line has nothing to change: it is kept as it is, without a copy.
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return NeedsLogLineChange(c.unicode()); }))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // CR LF becomes a single break, and so does a lone CR or LF. LF CR therefore gives two
        // breaks.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            result += LogLineBreak;
            ++i;
        } else if (c == u'\r' || c == u'\n' || IsOtherLineBreak(c)) {
            result += LogLineBreak;
        } else if (c != u'\t' && IsControl(c)) {
            result += VisibleControl(c);
        } else {
            result += QChar(c);
        }
    }
    return result;
}

QString LogVisibleText(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Here CR and LF count as controls too, so they appear as "<CR>" and "<LF>", and U+2028
        // appears as "<U+2028>". The tab is kept.
        result +=
            c != u'\t' && (IsControl(c) || IsOtherLineBreak(c)) ? VisibleControl(c) : QString(ch);
    }
    return result;
}

QString IndentLogText(const QString& text, const QString& levelSpaces) {
    // Breaks are made CR LF first, so WrapLogText sees them as existing breaks. The wrap uses the
    // default 150 columns.
    QString line = WrapLogText(LogLineText(text));
    if (line.contains(LogLineBreak)) {
        // replace works left to right on pairs that do not overlap. Two CR LFs in a row become
        // one, and three in a row become two.
        line.replace(LogLineBreak + LogLineBreak, LogLineBreak);
        // Only continuation lines get the 27 spaces; levelSpaces goes before the first line alone.
        line.replace(LogLineBreak, LogLineBreak + QString(LogContinuationIndent, QLatin1Char(' ')));
    }
    return levelSpaces.isEmpty() ? line : levelSpaces + line;
}

QString GetPCName() {
    // The host name is cut to 15 characters. An empty host name gives "Unknown".
    const QString name = QSysInfo::machineHostName().left(15);
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}
