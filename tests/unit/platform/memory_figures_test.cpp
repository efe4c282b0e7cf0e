// The memory figures the statistics panel shows are the kernel's: the resident set of this
// process, following what it touches, and the machine's total memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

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

    constexpr std::size_t kSize = 64u << 20;
    auto block = std::make_unique<unsigned char[]>(kSize);
    std::memset(block.get(), 1, kSize);
    std::size_t after = 0;
    ASSERT_TRUE(GetProcessWorkingSet(&after));
    EXPECT_GE(after, before + kSize - (4u << 20));
    EXPECT_EQ(block[kSize / 2], 1);
    // Freed (a block this large goes back to the system at once), the figure falls again: each
    // call reads afresh.
    block.reset();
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
