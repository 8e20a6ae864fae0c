// Starting other programs from a command line, and the pieces of the restart command line.
#pragma once

#include <QString>

#include <stdexcept>

// Starting other programs from a command line, and the pieces of the restart command line.

// The ids of a started program: its process and its first thread (the same number here).
struct TProcessRec {
    qint64 ProcessId = 0;
    qint64 ThreadId = 0;
};

// A program that could not be started. The message is "Program Chaining Error :" CR the
// caller's text CR the reason CR "Error no: " and the code.
class EChainError : public std::runtime_error {
public:
    explicit EChainError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// The reason for a start error code: 0 "Out of memory or system resources", 2 "File not
// found", 3 "Path not found", 11 "Corrupt or invalid exe file", any other "Unknown error".
QString ChainErrorReason(int code);

[[noreturn]] void RaiseChainError(int code, const QString& text);

// The text between two double quotes, as one argument of a command line. A text without
// double quotes that does not end in a backslash comes back unchanged between the quotes;
// double quotes inside (a quoted path in a command line) are escaped with a backslash, and
// backslashes before them or before the closing quote are doubled, so that the argument
// reaches the started program exactly as given.
QString DblQuoteStr(const QString& text);

// The full path of the running program, a blank, and the command line with which it was
// started as the system reports it (the program's name first), each part quoted as a
// Windows command line shows it. Starting the program again from it repeats this start.
QString GetThisProgramExeWithParms();

// Starts a program from the command line (see platform/cmdline.h for how it is split and
// how the program is found), with this program's environment and current folder; the
// show state is kept for the family's signature and has no effect. When wait is set, the
// message loop runs until the new program shows a window on the message bus (it is then
// ready for input) or has ended, at most waitTimeMs (600000 ms when 0); when that time
// passes first, "Time out waiting for <command line> to load" is shown. Fills the record
// and returns true; a program that cannot be started raises EChainError through
// RaiseChainError with "Command Line: " + the command line.
bool ProgramExecutorRtn(const QString& commandLine, int showState, TProcessRec& rec, int waitTimeMs,
                        bool wait);

// ProgramExecutorRtn without waiting.
bool ProgramExecutor(const QString& commandLine, int showState, TProcessRec& rec);

// Starts the program (show state 1, no waiting); true, or EChainError.
bool LaunchPgm1(const QString& commandLine);

// ---- Restarting ----------------------------------------------------------------------------

// The restarter lies in the program folder under this name.
inline const QString RestarterExeName = QStringLiteral("XRePgmRestarter.exe");

// Why the program restarts, as the restart line and the restarter's third argument say it.
inline const QString RestartPurposeText = QStringLiteral("Clean up and renew process");

// The command line that restarts this program: the program folder + the restarter's name, a
// blank, DblQuoteStr(GetThisProgramExeWithParms()), a blank, DblQuoteStr(windowTitle), a
// blank, DblQuoteStr(RestartPurposeText). A missing "/" at the end of the folder is added.
QString RestarterCommandLine(const QString& programFolder, const QString& windowTitle);
