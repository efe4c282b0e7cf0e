#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <limits>
#include <new>
#include <regex>

#include "diagnostics/log.h"
#include "graphics/snapshot.h"
#include "platform/images/png_file.h"
#include "test_support.h"

namespace {

std::vector<std::uint8_t> Frame(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i + 1] = 51;
        rgba[i + 2] = 102;
    }
    return rgba;
}

TEST(Snapshot, SavesUnderNewNamesAndSaysWhere)
{
    ScopedWorkDir dir;
    const auto frame = Frame(8, 4);
    const SnapshotResult first = SaveSnapshot("Screenshots", "2026-12-15_10-21-07", frame, 8, 4);
    const SnapshotResult second = SaveSnapshot("Screenshots", "2026-12-15_10-21-07", frame, 8, 4);
    EXPECT_TRUE(first.saved);
    EXPECT_EQ(first.logLine, L"Snapshot saved to Screenshots/2026-12-15_10-21-07.png\n");
    EXPECT_TRUE(second.saved);
    EXPECT_EQ(second.logLine, L"Snapshot saved to Screenshots/2026-12-15_10-21-07-2.png\n");
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    ASSERT_TRUE(ReadPng("Screenshots/2026-12-15_10-21-07-2.png", &width, &height, &rgba, &error)) << error;
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 4u);
    EXPECT_EQ(rgba[1], 51);
    EXPECT_EQ(rgba[2], 102);
}

TEST(Snapshot, FailuresGiveOneClearLineAndLeaveNoFile)
{
    ScopedWorkDir dir;
    WriteFile("Screenshots", "");
    const SnapshotResult blocked = SaveSnapshot("Screenshots", "stem", Frame(2, 2), 2, 2);
    EXPECT_FALSE(blocked.saved);
    const std::string reason = ReasonCreatingInside("Screenshots");
    EXPECT_EQ(blocked.logLine, L"Could not save snapshot: cannot create 'Screenshots/stem.png': " +
                                   std::wstring(reason.begin(), reason.end()) + L"\n");

    // An empty frame (nothing read back) is refused after the file was made: it is removed again.
    const SnapshotResult empty = SaveSnapshot("Shots", "stem", {}, 0, 0);
    EXPECT_FALSE(empty.saved);
    EXPECT_EQ(empty.logLine, L"Could not save snapshot: empty image\n");
    EXPECT_TRUE(std::filesystem::is_empty("Shots"));
}

TEST(Snapshot, BudgetIsTwoFramesAndAtLeast32Megabytes)
{
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const struct {
        std::size_t frame, budget;
    } cases[] = {
        {1280u * 720u * 4u, 32 * kMiB},   {16 * kMiB, 32 * kMiB},
        {16 * kMiB + 4, 32 * kMiB + 8},   {4096u * 4096u * 4u, 128 * kMiB},
        {8192u * 8192u * 4u, 512 * kMiB}, {std::size_t{16384} * 16384u * 4u, 2048 * kMiB},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapshotBudget(c.frame), c.budget) << c.frame;
}

TEST(Snapshot, APressOverTheBudgetIsRefusedWithALineBeforeAnythingIsCopied)
{
    ScopedWorkDir dir;
    OpenLogFile();
    // Frames of 12 MB: two fit the 32 MB budget, a third does not while they are being written.
    constexpr std::size_t kFrame = std::size_t{12} << 20;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    int copies = 0;
    std::atomic<int> saves{0};
    const SnapshotCopy copy = [&](std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height) {
        ++copies;
        pixels.assign(kFrame, 7);
        width = 2048;
        height = 1536;
        return true;
    };
    const SnapshotSave save = [&, gate](std::vector<std::uint8_t> pixels, std::uint32_t, std::uint32_t) {
        gate.wait(); // a slow disk
        ++saves;
        return SnapshotResult{true, L"Snapshot saved to test (" + std::to_wstring(pixels.size()) + L" bytes)\n"};
    };
    int named = 0; // a refused press takes no name (no reading of the clock, no line about it)
    const auto name = [&] {
        ++named;
        return save;
    };
    EXPECT_TRUE(StartSnapshot(kFrame, copy, name));
    EXPECT_TRUE(StartSnapshot(kFrame, copy, name));
    EXPECT_EQ(PendingSnapshotBytes(), 2 * kFrame);
    for (int press = 0; press < 8; ++press) EXPECT_FALSE(StartSnapshot(kFrame, copy, name));
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(named, 2);
    EXPECT_EQ(PendingSnapshotBytes(), 2 * kFrame);

    // Once written, the saves are logged and room is made again.
    release.set_value();
    CollectSnapshots(true);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(PendingSnapshotBytes(), 0u);
    EXPECT_TRUE(StartSnapshot(kFrame, copy, name));
    CollectSnapshots(true);
    CloseLogFile();

    const std::string log = ReadFile("log.txt");
    std::size_t refused = 0, saved = 0;
    for (std::size_t at = log.find("Could not save snapshot: 2 snapshots are still being written\n");
         at != std::string::npos; at = log.find("Could not save snapshot: 2 snapshots", at + 1))
        ++refused;
    for (std::size_t at = log.find("Snapshot saved to test (12582912 bytes)\n"); at != std::string::npos;
         at = log.find("Snapshot saved to test (12582912 bytes)", at + 1))
        ++saved;
    EXPECT_EQ(refused, 8u) << log;
    EXPECT_EQ(saved, 3u) << log;
}

TEST(Snapshot, AFrameThatCannotBeCopiedIsSaidAndHoldsNothing)
{
    ScopedWorkDir dir;
    OpenLogFile();
    const SnapshotCopy fails = [](std::vector<std::uint8_t>&, std::uint32_t&, std::uint32_t&) { return false; };
    const SnapshotCopy tooLarge = [](std::vector<std::uint8_t>&, std::uint32_t&, std::uint32_t&) -> bool {
        throw std::bad_alloc();
    };
    const SnapshotSave save = [](std::vector<std::uint8_t>, std::uint32_t, std::uint32_t) { return SnapshotResult{}; };
    EXPECT_FALSE(StartSnapshot(4, fails, [&] { return save; }));
    EXPECT_FALSE(StartSnapshot(4, tooLarge, [&] { return save; }));
    EXPECT_EQ(PendingSnapshotBytes(), 0u);
    CloseLogFile();
    const std::string log = ReadFile("log.txt");
    EXPECT_NE(log.find("Could not save snapshot: the back buffer cannot be read\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not save snapshot: out of memory\n"), std::string::npos) << log;
}

TEST(Snapshot, StemIsTheLocalDateAndTime)
{
    EXPECT_TRUE(std::regex_match(SnapshotStem(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)"))) << SnapshotStem();
}

// A moment beyond the local time's years (a journal's, or a clock gone wild) still gets a name that
// sorts: the seconds, shifted, with the reason, never a date of nine-digit years or day 0.
TEST(Snapshot, MomentsThatAreNoDateAreNamedByTheirSeconds)
{
    const std::regex date(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)");
    const std::regex seconds(R"(time_\d{20})");
    struct Row {
        std::int64_t moment;
        bool isDate;
    };
    const Row rows[] = {
        {0, true},
        {1798761600, true},  // 2027
        {32503593599, true}, // 2999, within what Windows shows too
        {std::int64_t{6917529027641081856}, false},
        {std::int64_t{-6917529027641081856}, false},
        {std::numeric_limits<std::int64_t>::max(), false},
        {std::numeric_limits<std::int64_t>::min(), false},
    };
    std::vector<std::string> fallbacks;
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<long long>(row.moment));
        std::string why;
        const std::string stem = SnapshotStemAt(row.moment, &why);
        EXPECT_TRUE(std::regex_match(stem, row.isDate ? date : seconds)) << stem;
        EXPECT_EQ(why.empty(), row.isDate) << why;
        if (!row.isDate) {
            EXPECT_NE(why.find(std::to_string(static_cast<long long>(row.moment))), std::string::npos) << why;
            fallbacks.push_back(stem);
        }
    }
    // Named in the order of their moments: 6.9e18, -6.9e18, max, min above.
    ASSERT_EQ(fallbacks.size(), 4u);
    EXPECT_LT(fallbacks[3], fallbacks[1]);
    EXPECT_LT(fallbacks[1], fallbacks[0]);
    EXPECT_LT(fallbacks[0], fallbacks[2]);
}

} // namespace
