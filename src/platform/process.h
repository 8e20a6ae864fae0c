// Process creation and the facts about processes that restarting needs.
#pragma once

#include "seam.h"

#include <QString>
#include <QStringList>

namespace platform {

class MessageBus;

// The outcome of creating a process. ErrorCode is the code Windows gives for the failure
// (the family's error texts are keyed by it): 2 the file is missing, 3 a folder of its path
// is missing, 11 the file is not a program that can run, 5 access to it is denied, 8 no
// memory or process slot is left, 206 the name is too long, 31 any other failure.
struct TProcessStart {
    bool Started = false;
    qint64 ProcessId = 0;
    int ErrorCode = 0;
    int SystemError = 0; // the system's error number behind ErrorCode
};

// Process creation and the facts about processes that restarting needs.
class IProcesses {
public:
    virtual ~IProcesses() = default;

    // Starts the program (a path, or a name looked up in PATH) with the arguments (what it
    // sees as its own name first), with this process's environment and current folder and
    // no open files beyond standard input, output and error. The new process runs in a
    // session of its own, so it does not end with its starter's terminal or process group,
    // and it never lingers as a zombie of the starter.
    virtual TProcessStart Start(const QString& program, const QStringList& arguments) = 0;

    // The full path of this process's executable.
    virtual QString ThisExecutablePath() const = 0;
    // This process's command line as the system reports it, its own name first.
    virtual QStringList ThisArguments() const = 0;

    virtual qint64 ParentProcessId() const = 0;
    // The full path of the executable of a running process; empty when it cannot be told.
    virtual QString ExecutableOf(qint64 processId) const = 0;
    // True when no process of that id runs any longer (an ended process that its parent
    // has not collected yet counts as ended).
    virtual bool HasEnded(qint64 processId) const = 0;
};

class LinuxProcesses final : public IProcesses {
public:
    TProcessStart Start(const QString& program, const QStringList& arguments) override;
    QString ThisExecutablePath() const override;
    QStringList ThisArguments() const override;
    qint64 ParentProcessId() const override;
    QString ExecutableOf(qint64 processId) const override;
    bool HasEnded(qint64 processId) const override;
};

// The processes service that everything uses: the Linux one unless a test installed another.
IProcesses& Processes();

class ScopedProcesses : public ScopedOverride<IProcesses> {
public:
    explicit ScopedProcesses(IProcesses& processes);
};

// True when the text names a program that can be started: a path to an existing file (not a
// folder), or a name without "/" that PATH holds.
bool IsProgramFile(const QString& program);

// Creates a process from a command line as Windows does: the program and the arguments are
// found by ResolveCommandLine (IsProgramFile deciding), then started through Processes().
// An empty command line fails with code 2.
TProcessStart StartCommandLine(const QString& commandLine);

// The code Windows gives for a failed start, from the errno of the start and the program.
int WindowsStartErrorCode(int error, const QString& program);

// Writing to a pipe whose reader has gone then fails instead of ending this program (a
// restarter's output goes wherever its starter's went, and that may have closed).
void IgnoreBrokenPipes();

// The id of the process that listens on a window's socket on the bus (its peer
// credentials); 0 when nobody listens there.
qint64 BusWindowProcessId(const MessageBus& bus, qint64 handle);

} // namespace platform
