// Splitting a command line by the Windows rules.
#include "cmdline.h"

#include <algorithm>

namespace platform {

namespace {

// Only a space or a tab separates pieces; a line break or a vertical tab is an ordinary character
// to the splitter, which is why QuoteArgument quotes those separately.
constexpr QChar Quote = QLatin1Char('"');
constexpr QChar Backslash = QLatin1Char('\\');

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

qsizetype SkipBlanks(const QString& text, qsizetype at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// The length of the backslash run that starts at `at`; 0 when `at` is at the end or on another
// character.
qsizetype CountBackslashes(const QString& text, qsizetype at) {
    qsizetype count = 0;
    while (at + count < text.size() && text[at + count] == Backslash)
        ++count;
    return count;
}

// One argument starting at `at` (not a blank); leaves `at` behind it.
QString TakeArgument(const QString& text, qsizetype& at) {
    QString argument;
    bool inQuotes = false;
    // A blank ends the argument only outside quotes, so an unclosed quote runs the argument to the
    // end of the text.
    while (at < text.size() && (inQuotes || !IsBlank(text[at]))) {
        const qsizetype slashes = CountBackslashes(text, at);
        // Example: `a`, three backslashes, a quote, `b` gives slashes 3, before a quote, so 3/2 =
        // 1 backslash plus a literal quote, and the result is `a\"b`. With two backslashes, one
        // backslash is kept and `at` stops on the quote, which then switches quoting on the next
        // pass. A run not before a quote, as in a folder path, is copied whole.
        if (slashes > 0) {
            const bool beforeQuote = at + slashes < text.size() && text[at + slashes] == Quote;
            argument += QString(beforeQuote ? slashes / 2 : slashes, Backslash);
            at += slashes;
            if (beforeQuote && slashes % 2 == 1) {
                argument += Quote; // an escaped quote
                ++at;
            }
            continue;
        }
        if (text[at] == Quote) {
            // Outside quotes `""` switches quoting on and then off, adding nothing; the argument
            // is still taken, so a lone `""` yields one empty argument.
            if (inQuotes && at + 1 < text.size() && text[at + 1] == Quote) {
                argument += Quote; // "" inside quotes
                at += 2;
            } else {
                inQuotes = !inQuotes;
                ++at;
            }
            continue;
        }
        argument += text[at++];
    }
    return argument;
}

// Moves the next blank-separated piece of rest (with the blanks before it) onto candidate;
// false when there is none or it holds a quote (a name with quotes is never tried).
bool ExtendCandidate(QString& candidate, QString& rest) {
    // Example: candidate `C:/Program`, rest ` Files/x.exe -a`: start 1, end 12, candidate becomes
    // `C:/Program Files/x.exe` and rest ` -a`. The blanks go over as written, so a name with two
    // spaces is tried with both.
    const qsizetype start = SkipBlanks(rest, 0);
    if (start == rest.size())
        return false;
    qsizetype end = start;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    if (rest.mid(start, end - start).contains(Quote))
        return false;
    candidate += rest.left(end);
    rest = rest.mid(end);
    return true;
}

// The resolved program, unquoted, is also the first entry of the list; only the text after it
// follows the argument rule.
TProgramAndArguments WithArguments(const QString& program, const QString& rest) {
    return {program, QStringList{program} + SplitArguments(rest)};
}

} // namespace

// Example: `"C:/a b"/x.exe -v` gives Program `C:/a b/x.exe`, Rest ` -v` (the separating blank
// kept) and Quoted true; with no blank outside quotes Rest is empty.
TProgramNamePart SplitProgramName(const QString& commandLine) {
    TProgramNamePart part;
    bool inQuotes = false;
    qsizetype at = SkipBlanks(commandLine, 0);
    for (; at < commandLine.size(); ++at) {
        const QChar c = commandLine[at];
        if (c == Quote) {
            inQuotes = !inQuotes;
            part.Quoted = true;
            continue;
        }
        if (!inQuotes && IsBlank(c))
            break;
        part.Program += c;
    }
    part.Rest = commandLine.mid(at);
    return part;
}

QStringList SplitArguments(const QString& text) {
    QStringList arguments;
    qsizetype at = SkipBlanks(text, 0);
    // Each pass starts on a non-blank, and TakeArgument always consumes at least one character
    // there, so the loop ends.
    while (at < text.size()) {
        arguments << TakeArgument(text, at);
        at = SkipBlanks(text, at);
    }
    return arguments;
}

QStringList SplitCommandLine(const QString& commandLine) {
    // Without this check a blank line would give a list holding one empty program name.
    if (SkipBlanks(commandLine, 0) == commandLine.size())
        return {};
    const TProgramNamePart part = SplitProgramName(commandLine);
    return QStringList{part.Program} + SplitArguments(part.Rest);
}

TProgramAndArguments ResolveCommandLine(const QString& commandLine,
                                        const std::function<bool(const QString&)>& isProgram) {
    if (SkipBlanks(commandLine, 0) == commandLine.size())
        return {};
    const TProgramNamePart part = SplitProgramName(commandLine);
    if (part.Quoted || isProgram(part.Program))
        return WithArguments(part.Program, part.Rest);
    QString candidate = part.Program;
    QString rest = part.Rest;
    // Shortest first: each failed try adds one more piece. A piece holding a quote ends the
    // search, and the first name stands.
    while (ExtendCandidate(candidate, rest)) {
        if (isProgram(candidate))
            return WithArguments(candidate, rest);
    }
    return WithArguments(part.Program, part.Rest);
}

QString QuoteArgument(const QString& argument) {
    // An empty argument must be quoted, or it would vanish between the separating spaces.
    const bool plain =
        !argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) {
            return IsBlank(c) || c == Quote || c == QLatin1Char('\n') || c == QLatin1Char('\v');
        });
    return plain ? argument : QuotedArgument(argument);
}

QString QuotedArgument(const QString& argument) {
    QString quoted(Quote);
    qsizetype at = 0;
    while (true) {
        const qsizetype slashes = CountBackslashes(argument, at);
        at += slashes;
        // Example: `a` and a backslash become `"a`, two backslashes, `"`. The two backslashes
        // before the closing quote split back into one backslash while the quote ends quoting,
        // giving the argument back.
        if (at == argument.size()) {
            quoted += QString(slashes * 2, Backslash); // before the closing quote
            break;
        }
        const bool quote = argument[at] == Quote;
        // A backslash run before a quote is doubled and one more escapes the quote: a backslash
        // then a quote becomes three backslashes then a quote. Runs elsewhere are copied
        // unchanged.
        quoted += QString(quote ? slashes * 2 + 1 : slashes, Backslash);
        quoted += argument[at++];
    }
    return quoted + Quote;
}

QString QuoteProgramName(const QString& program) {
    // Backslashes need no doubling here because the program-name rule reads them as plain
    // characters.
    const bool plain = !program.isEmpty() && std::none_of(program.begin(), program.end(), IsBlank);
    return plain ? program : Quote + program + Quote;
}

QString JoinCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty())
        return {};
    // The first item follows the program-name rule and the others the argument rule, each joined
    // by one space.
    QString line = QuoteProgramName(arguments.first());
    for (qsizetype i = 1; i < arguments.size(); ++i)
        line += QLatin1Char(' ') + QuoteArgument(arguments[i]);
    return line;
}

} // namespace platform
