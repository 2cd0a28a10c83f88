/*
 * Checks available memory read from a fixture meminfo, which is empty when the figure or the file
 * is missing, and the touching of real memory.
 */
#include "Platform/linux/LinuxMemoryPressure.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

TEST(LinuxMemoryPressure, availableMemoryFromMeminfo) {
    test::TempDir proc;
    proc.write("meminfo",
               "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    7340032 kB\n");
    // A meminfo kB is 1024 bytes: 7340032 * 1024 is 7516192768, or 7 GiB.
    EXPECT_EQ(LinuxMemoryPressure(proc.path()).availableBytes(), 7340032ULL * 1024);
    proc.write("meminfo", "MemTotal:       16000000 kB\n");
    EXPECT_FALSE(LinuxMemoryPressure(proc.path()).availableBytes());
    EXPECT_FALSE(LinuxMemoryPressure(proc / "missing").availableBytes());
    // A small block is mapped, touched and released.
    EXPECT_TRUE(LinuxMemoryPressure(proc.path()).touchAnonymous(1 << 20));
}

} // namespace
} // namespace nerul
