// The system's and the process's memory figures.
#pragma once

#include "seam.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace platform {

// The system's memory figures in bytes, as the memory monitor reports them: the memory load
// in percent, physical memory, the commit space (physical memory plus swap, the stand-in
// for the page file) and the process's virtual address space.
struct TSystemMemoryStatus {
    quint32 MemoryLoad = 0;
    qint64 TotalPhys = 0;
    qint64 AvailPhys = 0;
    qint64 TotalPageFile = 0;
    qint64 AvailPageFile = 0;
    qint64 TotalVirtual = 0;
    qint64 AvailVirtual = 0;
    qint64 AvailExtendedVirtual = 0; // no such memory here; always 0, as on 64-bit Windows
};

// Where the memory monitor takes its figures from.
class IMemoryStatus {
public:
    virtual ~IMemoryStatus() = default;
    // The bytes the program's heap has handed out and not taken back; nothing when the
    // allocator cannot tell.
    virtual std::optional<qint64> HeapBytesInUse() const = 0;
    // The system's figures; all 0 when they cannot be read.
    virtual TSystemMemoryStatus SystemStatus() const = 0;
};

// The heap from the C library's allocator statistics (bytes in ordinary blocks plus bytes
// in blocks of their own mapping); the system from sysinfo, /proc/meminfo and
// /proc/self/status.
class LinuxMemoryStatus final : public IMemoryStatus {
public:
    std::optional<qint64> HeapBytesInUse() const override;
    TSystemMemoryStatus SystemStatus() const override;
};

// The kernel's figures that the system status is made of, in bytes (-1: not known).
struct TKernelMemoryFigures {
    qint64 MemTotal = -1;
    qint64 MemAvailable = -1;
    qint64 SwapTotal = -1;
    qint64 SwapFree = -1;
    qint64 AddressSpace = -1; // the most virtual memory the process may map
    qint64 VmSize = -1;       // the virtual memory it maps now
};

// The value of a "Key:  1234 kB" line of /proc/meminfo or /proc/<pid>/status in bytes; -1
// when the key is missing or its value is not a number.
qint64 ProcKiloBytesField(const QByteArray& text, const QByteArray& key);

// The status from the kernel's figures: the load is the used share of physical memory
// (rounded), the page file is physical memory plus swap, the available virtual memory is
// the address space less what is mapped. Unknown figures count as 0.
TSystemMemoryStatus SystemStatusFromKernel(const TKernelMemoryFigures& figures);

// The memory status that everything uses: the Linux one unless a test installed another.
IMemoryStatus& MemoryStatus();

class ScopedMemoryStatus : public ScopedOverride<IMemoryStatus> {
public:
    explicit ScopedMemoryStatus(IMemoryStatus& status);
};

// Gives the heap's free memory at its top and in its free pages back to the system, so that
// a long-running program's resident size follows what it uses rather than what it once used.
void ReleaseFreeHeapMemory();

} // namespace platform
