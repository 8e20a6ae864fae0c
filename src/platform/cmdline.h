// Command lines as one text: splitting and quoting by the Windows rules.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// A command line is one text, split into a program and its arguments by the rules of
// Windows process creation and its C run time, so the family's command lines (the restart
// line among them) mean the same here.
//
// The program name (the first item): a double quote switches quoting on and off and is
// dropped; a blank or a tab outside quotes ends the name; backslashes are plain characters.
//
// Every later argument: blanks and tabs outside quotes separate arguments; a double quote
// switches quoting and is dropped; inside quotes a doubled double quote is one literal
// double quote. Backslashes are plain characters except before a double quote: 2n
// backslashes and a quote give n backslashes and the quote switches quoting; 2n+1
// backslashes and a quote give n backslashes and a literal quote. "" makes an empty
// argument.

// Leading blanks are skipped. Returns the program name and the text after it.
struct TProgramNamePart {
    QString Program;
    QString Rest;
    // The name held a double quote, so its blanks (if any) were written on purpose.
    bool Quoted = false;
};
TProgramNamePart SplitProgramName(const QString& commandLine);

// The arguments of a text by the argument rule (no program name).
QStringList SplitArguments(const QString& text);

// The program name and then the arguments; empty for an empty or blank command line.
QStringList SplitCommandLine(const QString& commandLine);

// The program of a command line as process creation finds it, and its argument list (the
// program as written first). A quoted name, or one that isProgram accepts, stands as split.
// An unquoted name that isProgram does not accept is tried, as Windows tries it, together
// with the following blank-separated pieces of the line, shortest first, and the first that
// isProgram accepts is the program; a program folder with a blank in its name thus works
// without quotes. When none is accepted the first name stands (and its start fails).
struct TProgramAndArguments {
    QString Program;
    QStringList Arguments;
};
TProgramAndArguments ResolveCommandLine(const QString& commandLine,
                                        const std::function<bool(const QString&)>& isProgram);

// An argument as a command line shows it: unchanged when it is not empty and holds no blank,
// tab, line break or double quote; otherwise quoted, with backslashes doubled where they
// precede a quote or the closing quote, and quotes escaped. SplitArguments gives it back.
QString QuoteArgument(const QString& argument);

// The argument always between double quotes, escaped as QuoteArgument escapes it.
QString QuotedArgument(const QString& argument);

// A program name as a command line shows it: quoted when it is empty or holds a blank or a
// tab. A name cannot hold a double quote on a command line (the program-name rule has no
// escape for it).
QString QuoteProgramName(const QString& program);

// The arguments (program name first) as one command line that SplitCommandLine gives back.
QString JoinCommandLine(const QStringList& arguments);

} // namespace platform
