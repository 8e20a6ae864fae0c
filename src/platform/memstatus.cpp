// Memory figures from mallinfo2, sysinfo and /proc.
#include "memstatus.h"

#include <QFile>
#include <QList>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>

namespace platform {

namespace {

// Set by ScopedMemoryStatus; null means the Linux status is used.
IMemoryStatus* GCurrentMemoryStatus = nullptr;

constexpr qint64 KiloByte = 1024;

// The user address space of a process without a limit of its own: 128 TiB on 64-bit Linux
// (x86-64 and the common arm64 layout give at least this much), 3 GiB on 32-bit.
constexpr qint64 UserAddressSpace = sizeof(void*) == 8 ? (qint64(1) << 47) : (qint64(3) << 30);

// An unreadable file gives empty text, which ProcKiloBytesField turns into -1.
QByteArray ReadWholeFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // /proc files report no size: read until the end
}

// Turns the -1 marker for unknown, or any negative figure, into 0.
qint64 Known(qint64 value) {
    return std::max<qint64>(value, 0);
}

qint64 AddressSpaceLimit() {
    rlimit limit{};
    // Only the soft limit counts, and a limit above the user address space is cut down to it.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return static_cast<qint64>(std::min<rlim_t>(limit.rlim_cur, UserAddressSpace));
    return UserAddressSpace;
}

} // namespace

qint64 ProcKiloBytesField(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The whole text before the colon must equal the key; the first matching line decides.
        if (colon < 0 || line.left(colon) != key)
            continue;
        QByteArray value = line.mid(colon + 1).trimmed();
        const bool inKiloBytes = value.endsWith(" kB");
        if (inKiloBytes)
            value.chop(3);
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok);
        if (!ok || number < 0)
            return -1;
        // Example: `MemAvailable:   2048 kB` gives 2048 * 1024 = 2097152; a value without ` kB` is
        // taken as bytes.
        return inKiloBytes ? number * KiloByte : number;
    }
    return -1;
}

TSystemMemoryStatus SystemStatusFromKernel(const TKernelMemoryFigures& figures) {
    TSystemMemoryStatus status;
    status.TotalPhys = Known(figures.MemTotal);
    // Capping at the total keeps the used amount from going negative.
    status.AvailPhys = std::min(Known(figures.MemAvailable), status.TotalPhys);
    if (status.TotalPhys > 0) {
        const qint64 used = status.TotalPhys - status.AvailPhys;
        // Rounded to the nearest percent: total 8000, available 2999, used 5001 gives (500100 +
        // 4000) / 8000 = 63. With a total of 0 the load stays 0 and nothing is divided.
        status.MemoryLoad =
            static_cast<quint32>((used * 100 + status.TotalPhys / 2) / status.TotalPhys);
    }
    status.TotalPageFile = status.TotalPhys + Known(figures.SwapTotal);
    status.AvailPageFile = status.AvailPhys + Known(figures.SwapFree);
    status.TotalVirtual = Known(figures.AddressSpace);
    // Clamped at 0 when more is mapped than the limit allows; an unknown VmSize counts as 0, so
    // the whole space shows as available.
    status.AvailVirtual = Known(status.TotalVirtual - Known(figures.VmSize));
    return status;
}

std::optional<qint64> LinuxMemoryStatus::HeapBytesInUse() const {
    const struct mallinfo2 info = ::mallinfo2();
    // Ordinary block bytes plus separately mapped block bytes; this allocator always answers, so
    // the optional is never empty here.
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

TSystemMemoryStatus LinuxMemoryStatus::SystemStatus() const {
    TKernelMemoryFigures figures;
    struct sysinfo system {};
    // When sysinfo fails the figures keep -1 and report as 0. Counts are in units of mem_unit,
    // hence the products.
    if (::sysinfo(&system) == 0) {
        const qint64 unit = system.mem_unit;
        figures.MemTotal = static_cast<qint64>(system.totalram) * unit;
        figures.MemAvailable = static_cast<qint64>(system.freeram + system.bufferram) * unit;
        figures.SwapTotal = static_cast<qint64>(system.totalswap) * unit;
        figures.SwapFree = static_cast<qint64>(system.freeswap) * unit;
    }
    // The kernel's own estimate of what can be had without swapping also counts the caches.
    const qint64 available = ProcKiloBytesField(ReadWholeFile("/proc/meminfo"), "MemAvailable");
    // The /proc figure replaces free plus buffer memory whenever it can be read.
    if (available >= 0)
        figures.MemAvailable = available;
    figures.AddressSpace = AddressSpaceLimit();
    figures.VmSize = ProcKiloBytesField(ReadWholeFile("/proc/self/status"), "VmSize");
    return SystemStatusFromKernel(figures);
}

IMemoryStatus& MemoryStatus() {
    static LinuxMemoryStatus linuxStatus;
    return GCurrentMemoryStatus ? *GCurrentMemoryStatus : linuxStatus;
}

ScopedMemoryStatus::ScopedMemoryStatus(IMemoryStatus& status)
    : ScopedOverride(GCurrentMemoryStatus, status) {}

void ReleaseFreeHeapMemory() {
    // A pad of 0 keeps no spare memory at the heap's top.
    malloc_trim(0);
}

} // namespace platform
