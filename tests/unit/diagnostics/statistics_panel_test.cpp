// The statistics panel through a recording context: the frame-count bar's colour and length, where
// each bar, tick and graph segment lands, and the texts it queues.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/settings.h"
#include "diagnostics/perf_monitor.h"
#include "graphics/hardware.h"
#include "graphics/text.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"
#include "test_support.h"
#include "unit/graphics/draw_recorder.h"
#include "world/entity.h"

namespace {

// Half of the 1280 x 720 resolution from SetUp: the lower right corner, in overlay units counted
// from the screen's centre.
constexpr float kX = 640.0f, kY = 360.0f;

void ExpectColour(Float4 actual, Float4 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

void ExpectBounds(const RecordedDraw& draw, float left, float right, float top, float bottom, float tolerance = 0.01f)
{
    // top and bottom in the panel's downward coordinates.
    const Bounds b = draw.Extent();
    // Recorded points have y upwards, so the vertical edges are negated: a high of -176 is a top
    // of 176.
    EXPECT_NEAR(b.left, left, tolerance);
    EXPECT_NEAR(b.right, right, tolerance);
    EXPECT_NEAR(-b.high, top, tolerance);
    EXPECT_NEAR(-b.low, bottom, tolerance);
}

TEST(FrameCountBar, ColourAndEndFollowTheFramesOfTheSecond)
{
    struct Case {
        std::int32_t frames;
        Float4 colour;
        float end; // for the corner at x = 640
    };
    // Up to 255 frames red gives way to green, then green to blue: 60 gives 195/255 red and 60/255
    // green, 300 gives 45/255 blue and 210/255 green. The end is cut to a whole unit, and 255
    // frames come out just short of 580, hence 579.
    const Case cases[] = {
        {0, {1, 0, 0, 1}, 380},
        {1, {254 / 255.0f, 1 / 255.0f, 0, 1}, 380}, // 380.78 truncated
        {60, {0.765f, 0.235f, 0, 1}, 427},          // 380 + 47.058
        {255, {0, 1, 0, 1}, 579},
        {256, {0, 254 / 255.0f, 1 / 255.0f, 1}, 580}, // stops at the 256 position
        {300, {0, 210 / 255.0f, 45 / 255.0f, 1}, 580},
        {510, {0, 0, 1, 1}, 580},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        ExpectColour(FrameBarColour(c.frames), c.colour);
        EXPECT_EQ(FrameBarEnd(kX, c.frames), c.end);
    }
}

class StatisticsPanel : public ::testing::Test {
  protected:
    void SetUp() override
    {
        SetClockOverride(now);
        times.active = true;
        SetCpuTimesOverride(times);
        // Rebuilt in place so that the graph starts from the primed zeros and not from values an
        // earlier test measured.
        PerfMonitor.~PerfMonitorRecord();
        new (&PerfMonitor) PerfMonitorRecord();
        PrimeCpuHistory();
        Settings = SettingsRecord{};
        Settings.ResolutionX = 1280;
        Settings.ResolutionY = 720;
        FrameClock = FrameClockRecord{};
        // 8 GiB, the total against which the RAM texts are worked out.
        HardwareInfo.totalPhysicalMemory = 8ull << 30;
        // Fonts and factory are emptied first, so that CreateFonts builds them anew for this test.
        arialFont = TextFont{};
        consolasFont = TextFont{};
        fontFactory.reset();
        ASSERT_EQ(CreateFonts(), S_OK);
    }
    void TearDown() override
    {
        SetCpuTimesOverride(CpuTimesOverride{});
        SetClockOverride(-1);
        arialFont = TextFont{};
        consolasFont = TextFont{};
        fontFactory.reset();
        // The global list holds plain pointers. Tests add entities with new, so they are deleted
        // here before the list is cleared.
        for (Entity* e : entities) delete e;
        entities.clear();
    }
    // One panel draw after `ms` of driven time in which the process used `share` of the machine.
    const std::vector<RecordedDraw>& Draw(long ms = 0, double share = 0.0)
    {
        now += ms;
        SetClockOverride(now);
        // Just the ratio of the two times matters: Draw(250, 1.0) adds 2,500,000 units to both,
        // which reads as 100 %.
        times.user += 10000u * static_cast<std::uint64_t>(ms);
        times.processUser += static_cast<std::uint64_t>(10000.0 * share * static_cast<double>(ms));
        SetCpuTimesOverride(times);
        // Old draws and queued texts are dropped so that indices count from this panel's first
        // item. The returned reference is to the recorder's own list, so another call to Draw
        // changes what an earlier result shows.
        device.recorder.draws.clear();
        consolasFont.usedCount = 0;
        // The recording device leaves testProgram bound, so the plain program is selected before
        // the panel draws.
        UseProgram(plainProgram);
        DrawStatisticsPanel(kX, kY);
        return device.recorder.draws;
    }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        // Entries beyond usedCount may be left from earlier draws; Draw sets the count to zero, so
        // this lists the texts of the latest panel in queue order.
        for (std::uint32_t i = 0; i < consolasFont.usedCount; ++i) texts.push_back(consolasFont.entries[i].text);
        return texts;
    }

    ScopedWorkDir dir;
    RecordingDevice device;
    CpuTimesOverride times;
    long now = 50000;
};

TEST_F(StatisticsPanel, FrameBarAndTicksSitAboveTheGraph)
{
    FrameClock.framesThisSecond = 60;
    const auto& draws = Draw();
    // Box, bar, four outline edges, five ticks.
    ASSERT_GE(draws.size(), 11u);
    // The box runs from x - 260 to x - 60 and from y - 184 to y - 174. The bar on top of it shares
    // its left edge and ends where FrameBarEnd puts 60 frames.
    ExpectBounds(draws[0], 380, 580, 176, 186);
    for (const Vertex& v : draws[0].vertices) ExpectColour(v.color, {0, 0, 0, 0.2f});
    ExpectBounds(draws[1], 380, 427, 176, 186);
    for (const Vertex& v : draws[1].vertices) ExpectColour(v.color, {0.765f, 0.235f, 0, 1});
    ExpectColour(draws[1].constants.color, {1, 1, 1, 1});
    // Outline one unit thick around the box, corners filled.
    ExpectBounds(draws[2], 379.5f, 580.5f, 185.5f, 186.5f);
    for (int i = 2; i < 6; ++i) ExpectColour(draws[i].vertices[0].color, {0, 0.73f, 0.73f, 1});
    // Distances to the left of x. At 0.7843 units a frame from the bar's start at x - 260, they
    // mark 10, 30, 60, 100 and 200 frames: 260 - 60 * 0.7843 = 212.942.
    const float ticks[5] = {252.157f, 236.471f, 212.942f, 181.57f, 103.14f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ExpectBounds(draws[6 + i], kX - ticks[i] - 0.5f, kX - ticks[i] + 0.5f, 176, 186);
    }
    // One element of each matrix is enough to tell that a draw used the overlay's view and
    // projection.
    for (const RecordedDraw& d : draws) {
        EXPECT_EQ(d.View().m[3][2], overlayView.m[3][2]);
        EXPECT_EQ(d.Projection().m[0][0], overlayProjection.m[0][0]);
    }
}

TEST_F(StatisticsPanel, GraphSegmentsSpanTheBoxAndRiseHalfAUnitPerPercent)
{
    // A full history: 99 primed zeros, then measured values.
    Draw();         // first measurement: only times, appends 0
    Draw(250, 1.0); // 100 %
    ASSERT_EQ(PerfMonitor.usageHistory.size(), 100u);
    const auto& draws = Draw(); // within 200 ms: nothing appended
    // In order: 11 draws for the frame bar, the graph box, 99 segments joining 100 values, the
    // graph's four outline edges, and six for the CPU bar (box, bar, four edges). The fixed
    // indices below rest on this order.
    ASSERT_EQ(draws.size(), 11u + 1 + 99 + 4 + 6);
    ExpectBounds(draws[11], 380, 580, 198, 252); // graph box: y - 108 up 54
    for (std::size_t i = 0; i < 99; ++i) {
        const RecordedDraw& segment = draws[12 + i];
        ASSERT_EQ(segment.topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
        ASSERT_FALSE(segment.indexed);
        ASSERT_EQ(segment.count, 2u);
        ExpectColour(segment.vertices[0].color, {1, 0.06f, 0.6f, 1});
    }
    // The oldest value is at the left, and values are 200 / 99, about 2.02 units, apart. The last
    // segment therefore runs from 577.98 to 580 and climbs from the zero of the first measurement
    // to the 100 just taken.
    const auto first = draws[12].Points();
    EXPECT_NEAR(first[0].x, 380, 1e-3);
    EXPECT_NEAR(-first[0].y, 250, 1e-3); // value 0 at y - 110
    const auto last = draws[12 + 98].Points();
    EXPECT_NEAR(last[0].x, 380 + 2 * 98 * 100 / 99.0f, 1e-3);
    EXPECT_NEAR(-last[0].y, 250, 1e-3);
    EXPECT_NEAR(last[1].x, 580, 1e-3);
    EXPECT_NEAR(-last[1].y, 200, 1e-3); // value 100: 50 units higher
    // CPU bar at 100 %: from x - 260 to x - 258 + 194.5.
    ExpectBounds(draws[115], 380, 580, 267, 277);
    // At 100 % the bar ends at 640 - 258 + 194.5 = 576.5, a little short of the box's right edge.
    ExpectBounds(draws[116], 380, kX - 258 + 100 * 1.945f, 267, 277);
    EXPECT_EQ(Texts()[3], L"CPU usage: 100%");
}

TEST_F(StatisticsPanel, FirstFramesShowMinusOneAndAnAlmostEmptyCpuBar)
{
    const auto& draws = Draw();
    // The CPU bar is fifth from the end, before its four outline edges; counting from the back
    // keeps the index right whatever the history's length. At -1 % the end is 382 - 1.945 =
    // 380.055, so the bar is barely visible.
    ExpectBounds(draws[draws.size() - 5], 380, kX - 259.945f, 267, 277);
    EXPECT_EQ(Texts()[3], L"CPU usage: -1%");
    // 300 ms of machine time without process time is a true measurement of 0 %, unlike the -1 of
    // the first draw. The next draw comes within 200 ms and keeps that value.
    Draw(300, 0.0);
    const auto& zero = Draw(0);
    ExpectBounds(zero[zero.size() - 5], 380, 382, 267, 277); // 0 % is 2 units long
    EXPECT_EQ(Texts()[3], L"CPU usage: 0%");
}

TEST_F(StatisticsPanel, TextsCarryTheFiguresOfTheFrame)
{
    // TearDown deletes these.
    for (int i = 0; i < 10; ++i) entities.push_back(new Entity);
    FrameClock.fps = 59.94f;
    FrameClock.framesThisSecond = 42;
    FrameClock.maxFps = 61.5f;
    Draw();
    std::size_t resident = 0;
    // Read after the panel was drawn, so the process may have grown or shrunk in between; the
    // comparison in megabytes allows 2 MB for that.
    ASSERT_TRUE(GetProcessWorkingSet(&resident));
    const std::vector<std::wstring> texts = Texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], L"Total entities: 10");
    EXPECT_EQ(texts[1], L"FPS: 59.94 (42)");
    EXPECT_EQ(texts[2], L"Max: 61.50");
    EXPECT_EQ(texts[3], L"CPU usage: -1%");
    // The working set is this process's resident set; 8 GiB of total memory.
    double percent = 0, mb = 0, gb = 0;
    ASSERT_EQ(std::swscanf(texts[4].c_str(), L"RAM usage: %lf%%", &percent), 1);
    ASSERT_EQ(std::swscanf(texts[5].c_str(), L"Alloc.: %lf MB / %lf GB", &mb, &gb), 2);
    EXPECT_NEAR(mb, static_cast<double>(resident) / 1048576.0, 2.0);
    // Compares the two texts with each other, 8 GiB being 8 * 1024 MB, so a change in the working
    // set does not matter here. The tolerance covers the rounding of the printed figures.
    EXPECT_NEAR(percent, mb / (8 * 1024.0) * 100.0, 0.01);
    EXPECT_NEAR(gb, 8.0, 1e-9);
}

TEST_F(StatisticsPanel, UnknownTotalMemoryShowsNoShare)
{
    // A total of zero cannot serve as a divisor, so the share has to be shown as 0.00 and not as
    // infinity or NaN.
    HardwareInfo.totalPhysicalMemory = 0;
    Draw();
    EXPECT_EQ(Texts()[4], L"RAM usage: 0.00%");
}

} // namespace
