// The texts that the loggers put into file names and lines.
#pragma once

#include <QDateTime>
#include <QString>

// The texts that the loggers put into names and lines: stamps, the word wrap and the
// indentation of a line. Day and month names are English whatever the machine's locale, so
// log names and lines read the same on every machine.

// Ends every line that a logger writes, and breaks a line inside a written text.
inline const QString LogLineBreak = QStringLiteral("\r\n");

// Columns of a line before the word wrap breaks it.
constexpr int LogWrapColumns = 150;

// Spaces before each continuation line of a wrapped or multi-line text.
constexpr int LogContinuationIndent = 27;

// "Mon" .. "Sun" and "Jan" .. "Dec".
QString EnglishDayAbbr(const QDate& date);
QString EnglishMonthAbbr(const QDate& date);

// "[Mon 15Jan2024 13:45:02]".
QString LogDateTimeStamp(const QDateTime& moment);
// "[13:45:02]".
QString LogTimeStamp(const QDateTime& moment);
// "240115134502_Mon_15Jan2024": the stamp of a log file's name.
QString LogFileStamp(const QDateTime& moment);
// "Mon, 15Jan2024, 01:45:02 PM": the start time of a title block.
QString LogTitleTime(const QDateTime& moment);

// "[DDD DDMMMYYYY HH:MM:SS]" of the clock's current moment.
QString LogStamp();

// Breaks the text with CR LF into lines of at most maxCol characters. A break goes after the
// last tab, space, comma, hyphen, full stop or colon that fits; an existing CR LF is a break
// of its own; text inside single or double quotation marks is never broken; a run without any
// of those characters stays whole, however long.
QString WrapLogText(const QString& text, int maxCol = LogWrapColumns);

// The text with every line break (CR LF, a lone CR or LF, VT, FF, FS, GS, RS, NEL, U+2028,
// U+2029) as CR LF and every other control character but the tab in a visible form ("<NUL>",
// "<ESC>", "<DEL>", "<U+0090>"): a text from outside can start no line of its own in a log.
QString LogLineText(const QString& text);
// The same for a text that must stay on its line: breaks are shown visibly too ("<LF>").
QString LogVisibleText(const QString& text);

// LogLineText, then the word wrap, one blank line less wherever CR LF CR LF appears, continuation
// lines moved in by 27 spaces and levelSpaces before the first line: a line as the logs write it.
QString IndentLogText(const QString& text, const QString& levelSpaces);

// The machine's network name, at most 15 characters; "Unknown" when there is none.
QString GetPCName();
