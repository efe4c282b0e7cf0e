// Timed text without a display: the layout cache matched by position, its ageing on a driven
// clock, and the failure reports of the fonts stage.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_state.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/text.h"
#include "platform/test_hooks.h"
#include "test_support.h"

namespace {

// Runs the text cache on a clock the test moves by hand, in milliseconds. The fonts and their
// factory are globals, so they are dropped both before and after each test, and each test starts
// with empty caches at time 5000.
class TimedText : public ::testing::Test {
  protected:
    void SetUp() override
    {
        FrameClock.ticks = static_cast<double>(now); // the clock the text cache ages by
        ResetFonts();
        ASSERT_EQ(CreateFonts(), S_OK);
    }
    void TearDown() override
    {
        ResetFonts();
        // Puts the global clock back to its default, so that later tests do not run on this one's
        // time.
        FrameClock = FrameClockRecord{};
    }
    static void ResetFonts()
    {
        arialFont = TextFont{};
        consolasFont = TextFont{};
        fontFactory.reset();
    }

    // One frame of the font: prime, queue the texts, flush. Returns the layouts it built.
    std::uint64_t Frame(const std::vector<std::wstring>& texts, float size = 12.0f)
    {
        // The counter runs on across frames and tests, so only its growth during this frame is
        // returned.
        std::uint64_t before = fontCounters.layoutsBuilt;
        PrimeFont(consolasFont);
        float y = 10;
        for (const std::wstring& text : texts) QueueText(consolasFont, text, 10, y += 20, size, 0xFFFFFFFF, 0);
        // Must be read before the flush, since the next PrimeFont finds the geometry empty.
        vertices = consolasFont.textGeometry->Vertices().size();
        FlushText(consolasFont);
        return fontCounters.layoutsBuilt - before;
    }
    // Moves `now` and the frame clock together, so tests can compare createdAt with `now`
    // directly.
    void Advance(long ms) { FrameClock.ticks = static_cast<double>(now += ms); }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const TextEntry& e : consolasFont.entries) texts.push_back(e.text);
        return texts;
    }

    ScopedWorkDir dir;
    long now = 5000;
    std::size_t vertices = 0;
};

// An entry's age counts from its build and not from its last use: drawing it in each frame does
// not keep it alive.
TEST_F(TimedText, SteadyTextBuildsEachLayoutOnceUntilItAgesOut)
{
    std::vector<std::wstring> screen = {L"FPS: 60", L"Entities: 12", L"CPU: 3%"};
    EXPECT_EQ(Frame(screen), 3u);
    std::uint64_t shaped = fontCounters.textsShaped, rasterised = fontCounters.glyphsRasterised;
    // These 100 steps take 100,000 ms. The 20,000 ms added after the loop bring the age to exactly
    // 120,000, the last value at which an entry is kept.
    for (int i = 0; i < 100; ++i) {
        Advance(1000);
        EXPECT_EQ(Frame(screen), 0u);
    }
    Advance(120000 - 100000); // exactly two minutes after the build: still kept
    EXPECT_EQ(Frame(screen), 0u);
    EXPECT_EQ(consolasFont.entries.size(), 3u);
    EXPECT_EQ(fontCounters.textsShaped, shaped);
    EXPECT_EQ(fontCounters.glyphsRasterised, rasterised);

    // At 120,001 ms the texts still draw from their old layouts, so nothing is built. The flush
    // then empties the cache, and the frame after it builds all three again.
    Advance(1); // past two minutes: drawn this frame, dropped by its flush
    EXPECT_EQ(Frame(screen), 0u);
    EXPECT_GT(vertices, 0u);
    EXPECT_TRUE(consolasFont.entries.empty());
    EXPECT_EQ(Frame(screen), 3u);
    EXPECT_EQ(consolasFont.entries.front().createdAt, now);
}

// The n-th text queued in a frame is compared with the n-th entry only. Swapping A and B therefore
// rebuilds both, although both texts are cached, while changing B, A to B, C rebuilds just the
// second.
TEST_F(TimedText, EntriesAreMatchedByPositionNotByContent)
{
    EXPECT_EQ(Frame({L"A", L"B"}), 2u);
    EXPECT_EQ(Frame({L"B", L"A"}), 2u);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(Frame({L"B", L"C"}), 1u);
}

TEST_F(TimedText, ARebuiltEntryTakesTheTimeOfItsRebuild)
{
    Frame({L"A", L"B"});
    Advance(60000);
    Frame({L"A", L"changed"});
    EXPECT_EQ(consolasFont.entries[0].createdAt, 5000);
    EXPECT_EQ(consolasFont.entries[1].createdAt, 65000);
    Advance(60001); // the first has aged out, the second has not; the second moves up
    // The clock is at 125,001: A, built at 5000, is 120,001 ms old and goes in this flush, while
    // the other, built at 65,000, is 60,001 ms old and becomes entry 0.
    Frame({L"A", L"changed"});
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"changed"}));
    EXPECT_EQ(Frame({L"A", L"changed"}), 2u); // both positions now differ
}

// An entry matches on its text alone. A changed size does not rebuild it, so the old layout is
// drawn until it ages out.
TEST_F(TimedText, ANewSizeAtTheSamePositionWaitsForARebuild)
{
    Frame({L"MMMM"}, 12.0f);
    std::size_t small = vertices;
    PrimeFont(consolasFont);
    QueueText(consolasFont, L"MMMM", 10, 10, 40.0f, 0xFFFFFFFF, 0);
    const auto& v = consolasFont.textGeometry->Vertices();
    // An ASSERT, because the lines below index into the vertices.
    ASSERT_EQ(v.size(), small);
    EXPECT_LT(v[1].x - v[0].x, 12.0f); // still a 12-unit glyph
    EXPECT_EQ(consolasFont.entries[0].layout->FontSize(), 12.0f);
    FlushText(consolasFont);

    Advance(120001);
    Frame({L"MMMM"}, 40.0f); // dropped at this flush
    EXPECT_EQ(Frame({L"MMMM"}, 40.0f), 1u);
    EXPECT_EQ(consolasFont.entries[0].layout->FontSize(), 40.0f);
}

// Entries past the number of texts used this frame are neither drawn nor dropped, so texts that
// come back within their lifetime cost no new layout.
TEST_F(TimedText, FewerTextsLeaveTheExtraEntriesCachedAndUndrawn)
{
    Frame({L"one", L"two", L"three"});
    std::size_t all = vertices;
    EXPECT_EQ(Frame({L"one"}), 0u);
    EXPECT_LT(vertices, all);
    EXPECT_EQ(consolasFont.entries.size(), 3u);
    EXPECT_EQ(Frame({L"one", L"two", L"three"}), 0u);
    EXPECT_EQ(vertices, all);
}

TEST_F(TimedText, NewAndEmptyTextsInTheirFirstFrame)
{
    PrimeFont(consolasFont);
    // An empty text adds no vertices but still takes an entry with a layout, so the texts after it
    // keep their positions.
    QueueText(consolasFont, L"", 10, 10, 12, 0xFFFFFFFF, 1);
    EXPECT_TRUE(consolasFont.textGeometry->Vertices().empty());
    QueueText(consolasFont, L"new", 10, 10, 12, 0xFFFFFFFF, 1);
    EXPECT_EQ(consolasFont.textGeometry->Vertices().size(),
              3 * TextGeometry::kVerticesPerGlyph); // drawn in the frame it was queued
    ASSERT_EQ(consolasFont.entries.size(), 2u);
    EXPECT_TRUE(consolasFont.entries[0].layout);
    EXPECT_TRUE(consolasFont.entries[0].text.empty());
    EXPECT_EQ(consolasFont.usedCount, 2u);
    FlushText(consolasFont);
    // The flush sets the position back to 0 for the next frame. Without that, the next first text
    // would be compared with a later entry.
    EXPECT_EQ(consolasFont.usedCount, 0u);
    PrimeFont(consolasFont);
    EXPECT_TRUE(consolasFont.textGeometry->Vertices().empty());
}

TEST_F(TimedText, LongAndUnusualTextsDoNotFail)
{
    // Covers a very long line, private-use characters including one outside the 16-bit range, a
    // tab, and a text of line breaks only. The vertex check is a lower bound, as the last three
    // may add glyphs of their own.
    EXPECT_EQ(Frame({std::wstring(10000, L'x'), L"\uE000\U0010FFFD", L"tab\there", L"\n\n"}), 4u);
    EXPECT_GE(vertices, TextGeometry::kVerticesPerGlyph * 10000);
}

TEST_F(TimedText, AClockNearTheTopOfItsRangeDoesNotOverflow)
{
    // Adding the 120,000 ms lifetime to this time passes INT_MAX. In 32-bit arithmetic the sum
    // would wrap to a negative number and the entry would seem to have aged out at once.
    now = INT_MAX - 10;
    FrameClock.ticks = static_cast<double>(now);
    Frame({L"late"});
    EXPECT_EQ(Frame({L"late"}), 0u);
    EXPECT_EQ(consolasFont.entries.size(), 1u);
}

TEST_F(TimedText, FontsThatAreNotCreatedDoNothing)
{
    TextFont unused;
    QueueText(unused, L"x", 0, 0, 12, 0xFFFFFFFF, 0);
    FlushText(unused);
    PrimeFont(unused);
    EXPECT_TRUE(unused.entries.empty());
    // Creation that failed part-way leaves `created` set without a wrapper.
    TextFont broken;
    broken.created = true;
    QueueText(broken, L"x", 0, 0, 12, 0xFFFFFFFF, 0);
    FlushText(broken);
    PrimeFont(broken);
    EXPECT_TRUE(broken.entries.empty());
    EXPECT_EQ(broken.usedCount, 0u);
}

TEST(FontsStage, LogsTheStageAndTheChosenFiles)
{
    ScopedWorkDir dir;
    OpenLogFile();
    ASSERT_EQ(CreateFonts(), S_OK);
    // Closed before reading, so that the whole log is in the file.
    CloseLogFile();
    std::string log = ReadFile("log.txt");
    EXPECT_NE(log.find("] Loading fonts... done!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Font \"Arial\": Liberation Sans ("), std::string::npos) << log;
    EXPECT_NE(log.find("] Font \"Consolas\": "), std::string::npos) << log;
    EXPECT_TRUE(arialFont.created && consolasFont.created);
    EXPECT_EQ(std::wstring(consolasFont.fontFamily), L"Consolas");
    EXPECT_EQ(consolasFont.textFormat->FontSize(), 16.0f);
    // This test does not use the fixture, so it drops the global fonts and factory itself.
    arialFont = TextFont{};
    consolasFont = TextFont{};
    fontFactory.reset();
}

// The failed font ends up marked as created but without a wrapper, and queueing and flushing must
// both pass over it in that state.
TEST_F(TimedText, AFamilyThatResolvesToNothingFailsItsFont)
{
    TextFont font;
    EXPECT_EQ(CreateTextFont(font, L"No Such Family Qz"), DWRITE_E_NOFONT);
    EXPECT_EQ(lastResult, DWRITE_E_NOFONT);
    EXPECT_TRUE(font.created);
    EXPECT_FALSE(font.wrapper);
    QueueText(font, L"x", 0, 0, 12, 0xFFFFFFFF, 0);
    FlushText(font);
    EXPECT_TRUE(font.entries.empty());
}

TEST(FontsStage, EveryFailingCallIsReportedAndEndsTheStage)
{
    // The system's text for the code (its wording is checked in ResultTextTest).
    const std::string tail = "Error code: " + WideToUtf8(*ResultText(E_OUTOFMEMORY)) + " (0x8007000E)\n";
    // `skip` is the number of calls let through before the failure: with 1, Arial's call succeeds
    // and Consolas's fails. The doubled backslash in `box` matches a line break that is printed as
    // the two characters \n.
    struct Case {
        FontOperation operation;
        int skip;
        std::string box;
    } cases[] = {
        {FontOperation::CreateFactory, 0, "Unable to create font wrapper factory.\\n"},
        {FontOperation::CreateFontWrapper, 0, "Unable to create font wrapper for font \"Arial\".\\n"},
        {FontOperation::CreateFontWrapper, 1, "Unable to create font wrapper for font \"Consolas\".\\n"},
        {FontOperation::GetDWriteFactory, 0, "Unable to create font wrapper for font \"Arial\".\\n"},
        {FontOperation::CreateTextFormat, 1, "Unable to create font wrapper for font \"Consolas\".\\n"},
        {FontOperation::CreateTextGeometry, 0, "Unable to create font wrapper for font \"Arial\".\\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, so log.txt holds this run alone. The fonts and
        // lastResult are cleared too, or values from the case before could satisfy the checks.
        ScopedWorkDir dir;
        arialFont = TextFont{};
        consolasFont = TextFont{};
        fontFactory.reset();
        lastResult = 0;
        OpenLogFile();
        SetFontFailure(c.operation, E_OUTOFMEMORY, c.skip);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CreateFonts(), E_OUTOFMEMORY);
        std::string boxes = testing::internal::GetCapturedStderr();
        CloseLogFile();
        EXPECT_EQ(lastResult, E_OUTOFMEMORY);
        // Equality with the whole captured output also shows that there was just one box: the
        // stage stops at its first failure.
        EXPECT_EQ(boxes, "message box [Error]: " + c.box + tail);
        std::string log = ReadFile("log.txt");
        EXPECT_NE(log.find("Loading fonts...ERROR: 0x8007000E\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("done!"), std::string::npos);
    }
    arialFont = TextFont{};
    consolasFont = TextFont{};
    fontFactory.reset();
}

} // namespace
