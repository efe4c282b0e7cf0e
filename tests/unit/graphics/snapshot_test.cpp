#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>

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
        std::time_t moment;
        bool isDate;
    };
    const Row rows[] = {
        {0, true},
        {1798761600, true}, // 2027
        {253402300799 - 86400, true},
        {std::time_t{6917529027641081856}, false},
        {std::time_t{-6917529027641081856}, false},
        {std::numeric_limits<std::time_t>::max(), false},
        {std::numeric_limits<std::time_t>::min(), false},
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
