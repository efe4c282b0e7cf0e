// The memory figures the statistics panel shows are the kernel's: the resident set of this
// process, following what it touches, and the machine's total memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>

#include "platform/win32.h"

namespace {

// A "Name:   value kB" line of a /proc file, in bytes.
std::uint64_t ProcKilobytes(const char* file, const std::string& name)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
    return 0;
}

TEST(MemoryFigures, WorkingSetIsTheResidentSetAndFollowsTouchedMemory)
{
    std::size_t before = 0;
    ASSERT_TRUE(GetProcessWorkingSet(&before));
    const std::uint64_t status = ProcKilobytes("/proc/self/status", "VmRSS");
    EXPECT_NEAR(static_cast<double>(before), static_cast<double>(status), 4.0 * 1048576);

    // Mapped directly, so that unmapping gives the pages back at once (a sanitizer would keep a
    // freed heap block).
    constexpr std::size_t kSize = 64u << 20;
    void* mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* block = static_cast<unsigned char*>(mapped);
    std::memset(block, 1, kSize);
    std::size_t after = 0;
    ASSERT_TRUE(GetProcessWorkingSet(&after));
    EXPECT_GE(after, before + kSize - (4u << 20));
    EXPECT_EQ(block[kSize / 2], 1);
    // Unmapped, the figure falls again: each call reads afresh.
    munmap(mapped, kSize);
    std::size_t again = 0;
    ASSERT_TRUE(GetProcessWorkingSet(&again));
    EXPECT_LT(again, after - kSize / 2);
}

TEST(MemoryFigures, TotalPhysicalMemoryIsTheMachines)
{
    std::uint64_t total = 0;
    ASSERT_TRUE(GetTotalPhysicalMemory(&total));
    EXPECT_EQ(total, ProcKilobytes("/proc/meminfo", "MemTotal"));
}

} // namespace
