// The room the graphics layer gives a new texture or back buffer: the machine's available memory,
// and what an address-space limit leaves.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/linux/d3d11/d3d11_internal.h"

namespace {

// An unknown figure is nullopt, not zero, so a caller can tell it from a machine with no memory
// left. The oversized number, about 1e20, is already past 64 bits before the multiplication by
// 1024.
TEST(MemoryRoom, AvailableMemoryIsReadFromItsLineInBytes)
{
    const struct {
        const char* what;
        std::string text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"the kernel's layout",
         "MemTotal:       24000000 kB\nMemFree:         7000000 kB\nMemAvailable:   21000000 kB\nBuffers: 1 kB\n",
         std::uint64_t{21000000} * 1024},
        {"the last line, without its line end", "MemFree: 5 kB\nMemAvailable: 12 kB", std::uint64_t{12} * 1024},
        {"an old kernel without the line", "MemTotal: 100 kB\nMemFree: 50 kB\n", std::nullopt},
        {"a line that only starts like it", "MemAvailableX 5 kB\nMemAvailable: 7 kB\n", std::uint64_t{7} * 1024},
        {"no number", "MemAvailable: kB\n", std::nullopt},
        {"a number too large for bytes", "MemAvailable: 99999999999999999999 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AvailableMemory(c.text), c.bytes) << c.what;
}

TEST(MemoryRoom, IsNeverMoreThanTheMachineHasNorThanALimitLeaves)
{
    const std::uint64_t total =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t free = MemoryRoom();
    EXPECT_GT(free, 0u);
    EXPECT_LE(free, total);

    // The limit belongs to the whole process, so the old one is kept to be put back.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    long pages = 0;
    // The first field of statm is the total mapped size in pages, the same measure RLIMIT_AS
    // limits; the resident size would be too small.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        ASSERT_EQ(std::fscanf(f, "%ld", &pages), 1);
        std::fclose(f);
    }
    const std::uint64_t used = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    constexpr std::uint64_t kRoom = std::uint64_t{64} << 20;
    rlimit limit = saved;
    // Only the soft limit moves. The hard limit stays, so the process may raise the soft one again
    // without privileges.
    limit.rlim_cur = used + kRoom;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const std::uint64_t limited = MemoryRoom();
    // Restored before the checks, so that reporting a failure has address space to allocate from.
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_LE(limited, kRoom);
    // The answer may fall short of 64 MiB by what was mapped since statm was read, but must stay
    // above 32 MiB.
    EXPECT_GT(limited, kRoom / 2);
}

} // namespace
