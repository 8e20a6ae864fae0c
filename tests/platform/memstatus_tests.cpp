// Tests of the memory figures.
#include "platform/memstatus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::ProcKiloBytesField;

// The sample includes a key that other keys begin with ("Mem…"), a count with no unit, and a value
// that is not a number.
const QByteArray MemInfo = "MemTotal:       16303412 kB\n"
                           "MemFree:          871236 kB\n"
                           "MemAvailable:    9063296 kB\n"
                           "SwapTotal:       2097148 kB\n"
                           "HugePages_Total:       0\n"
                           "Broken:         12x4 kB\n";

TEST(MemoryStatus, ReadsKiloByteFieldsOfTheKernelFiles) {
    const struct {
        const char* Key;
        qint64 Bytes;
    } cases[] = {
        {"MemTotal", 16303412LL * 1024},
        {"MemAvailable", 9063296LL * 1024},
        {"HugePages_Total", 0}, // a count without a unit stays as it is
        {"Mem", -1},            // only whole keys match
        {"SwapFree", -1},
        {"Broken", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(ProcKiloBytesField(MemInfo, c.Key), c.Bytes);
    }
}

TEST(MemoryStatus, SystemFiguresFromTheKernelFigures) {
    platform::TKernelMemoryFigures figures;
    figures.MemTotal = 16000;
    // MemoryLoad = (16000 − 9280) × 100 / 16000 = 672000 / 16000 = 42.
    figures.MemAvailable = 9280; // 42 % in use
    figures.SwapTotal = 4000;
    figures.SwapFree = 1000;
    figures.AddressSpace = 1 << 20;
    figures.VmSize = 3000;
    const platform::TSystemMemoryStatus status = platform::SystemStatusFromKernel(figures);
    EXPECT_EQ(status.MemoryLoad, 42u);
    EXPECT_EQ(status.TotalPhys, 16000);
    EXPECT_EQ(status.AvailPhys, 9280);
    // The page file adds swap to RAM: total 16000 + 4000 = 20000, free 9280 + 1000 = 10280.
    EXPECT_EQ(status.TotalPageFile, 20000);
    EXPECT_EQ(status.AvailPageFile, 10280);
    EXPECT_EQ(status.TotalVirtual, 1 << 20);
    // The free virtual space is the address space minus the process's VmSize.
    EXPECT_EQ(status.AvailVirtual, (1 << 20) - 3000);
    EXPECT_EQ(status.AvailExtendedVirtual, 0);

    // Nothing known: all 0, no division by zero.
    const platform::TSystemMemoryStatus none =
        platform::SystemStatusFromKernel(platform::TKernelMemoryFigures{});
    EXPECT_EQ(none.MemoryLoad, 0u);
    EXPECT_EQ(none.TotalPageFile, 0);
    EXPECT_EQ(none.AvailVirtual, 0);
}

TEST(MemoryStatus, HeapUseFollowsTheProgramsAllocations) {
    const platform::LinuxMemoryStatus status;
    const qint64 before = status.HeapBytesInUse().value_or(-1);
    // The block is 64 << 20 = 67108864 bytes, large enough to stand out from other heap use.
    constexpr qint64 Block = 64 << 20;
    auto block = std::make_unique<char[]>(Block);
    // The empty asm statement takes the pointer and clobbers memory, so the compiler cannot drop
    // the unused allocation.
    asm volatile("" : : "g"(block.get()) : "memory"); // the allocation must really happen
    const qint64 during = status.HeapBytesInUse().value_or(-1);
    block.reset();
    const qint64 after = status.HeapBytesInUse().value_or(-1);
    EXPECT_GE(before, 0);
    // While the block is held, heap use must grow by at least the whole block.
    EXPECT_GE(during - before, Block);
    // After the block is freed, heap use must fall back by more than half of it.
    EXPECT_LT(after, during - Block / 2);
}

TEST(MemoryStatus, SystemFiguresOfThisMachineAreConsistent) {
    const platform::TSystemMemoryStatus status = platform::LinuxMemoryStatus().SystemStatus();
    EXPECT_GT(status.TotalPhys, 0);
    EXPECT_GT(status.AvailPhys, 0);
    EXPECT_LE(status.AvailPhys, status.TotalPhys);
    EXPECT_LE(status.MemoryLoad, 100u);
    // The page-file total includes physical memory, so it is never below TotalPhys.
    EXPECT_GE(status.TotalPageFile, status.TotalPhys);
    EXPECT_GT(status.TotalVirtual, 0);
    EXPECT_GT(status.AvailVirtual, 0);
    EXPECT_LT(status.AvailVirtual, status.TotalVirtual) << "this process maps some memory";
}

} // namespace
