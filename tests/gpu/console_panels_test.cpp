// The console's panels through the real device at 1280 x 720: where the log panel, the input box
// and their borders land, fully open and half slid, and the prompt drawn on top of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "console/console_display.h"
#include "gpu/graphics_state.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/shaders.h"
#include "graphics/text.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

enum class Look { Background, Fill, DoubleFill, Border, CoveredBorder, Other };

const char* Name(Look look)
{
    switch (look) {
    case Look::Background:
        return "background";
    case Look::Fill:
        return "fill";
    case Look::DoubleFill:
        return "two fills";
    case Look::Border:
        return "border";
    case Look::CoveredBorder:
        return "border under a fill";
    default:
        return "other";
    }
}

bool Near(const std::uint8_t* p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
}

// Over the clear colour (0, 0.2, 0.4): a fill of black at 0.75 leaves a quarter of what is below; the
// border (0.3, 0.1, 0.1) is opaque.
Look Classify(const std::uint8_t* p)
{
    if (Near(p, 0, 51, 102)) return Look::Background;
    if (Near(p, 0, 13, 26)) return Look::Fill;
    if (Near(p, 0, 3, 6)) return Look::DoubleFill;
    if (Near(p, 77, 26, 26)) return Look::Border;
    if (Near(p, 19, 6, 6)) return Look::CoveredBorder;
    return Look::Other;
}

class ConsolePanels : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (GraphicsContext.device) return;
        UseSettings();
        graphics_state::MakeWindowOnce();
        graphics_state::StartGraphics(true);
    }
    static void UseSettings()
    {
        graphics_state::UseWindowSize(kWidth, kHeight);
        Settings.screenLeft = -kWidth * 0.5f;
        Settings.screenRight = kWidth * 0.5f;
        Settings.screenTop = -kHeight * 0.5f;
        Settings.screenBottom = kHeight * 0.5f;
    }
    void SetUp() override
    {
        ASSERT_TRUE(GraphicsContext.device);
        UseSettings();
        DevConsole = DevConsoleRecord{};
    }
    void TearDown() override { DevConsole = DevConsoleRecord{}; }

    // One end of a frame as the game runs it: clear, console, text; then the back buffer.
    void Frame(double frameTime)
    {
        BeginFrame();
        DrawConsole(frameTime);
        FlushText(consolasFont);
        FlushText(arialFont);
        ASSERT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &rgba, &width, &height));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        ASSERT_EQ(height, static_cast<UINT>(kHeight));
        PresentFrame();
    }
    Look At(int x, int y) const { return Classify(&rgba[(static_cast<std::size_t>(y) * width + x) * 4]); }
    // Checks a run of pixels along a column (vertical) or a row.
    void ExpectColumn(int x, int fromY, int toY, Look look) const
    {
        for (int y = fromY; y <= toY; ++y)
            EXPECT_EQ(At(x, y), look) << "x " << x << " y " << y << ": " << Name(At(x, y));
    }
    void ExpectRow(int y, int fromX, int toX, Look look) const
    {
        for (int x = fromX; x <= toX; ++x)
            EXPECT_EQ(At(x, y), look) << "x " << x << " y " << y << ": " << Name(At(x, y));
    }

    std::vector<std::uint8_t> rgba;
    UINT width = 0, height = 0;
};

TEST_F(ConsolePanels, FullyOpenLogPanelAndInputBox)
{
    DevConsole.open = true;
    DevConsole.slide = 1.0f;
    Frame(0.0);
    // Down a column clear of text: the log panel from the top edge to 400, the input box from 396
    // to 421, each with its 2-pixel border centred on its edges.
    ExpectColumn(1000, 0, 0, Look::Border); // the top edge's lower half
    ExpectColumn(1000, 1, 394, Look::Fill);
    ExpectColumn(1000, 395, 396, Look::Border);
    ExpectColumn(1000, 397, 398, Look::DoubleFill);
    ExpectColumn(1000, 399, 400, Look::CoveredBorder); // the log panel's lower edge, under the box
    ExpectColumn(1000, 401, 419, Look::Fill);
    ExpectColumn(1000, 420, 421, Look::Border);
    ExpectColumn(1000, 422, kHeight - 1, Look::Background);
    // Across: 1260 wide from x 10.
    for (int y : {200, 417}) {
        ExpectRow(y, 0, 8, Look::Background);
        ExpectRow(y, 9, 10, Look::Border);
        ExpectRow(y, 11, 1268, Look::Fill);
        ExpectRow(y, 1269, 1270, Look::Border);
        ExpectRow(y, 1271, kWidth - 1, Look::Background);
    }
    // The prompt is drawn over the input box.
    int lit = 0;
    for (int y = 400; y < 414; ++y)
        for (int x = 18; x < 30; ++x)
            if (rgba[(static_cast<std::size_t>(y) * width + x) * 4] > 80) ++lit;
    EXPECT_GT(lit, 5);
}

TEST_F(ConsolePanels, HalfSlidAndClosed)
{
    // Closing from half way: the panels are drawn at the slide the frame started with.
    DevConsole.slide = 0.5f;
    Frame(0.0);
    // Log panel down to 200; input box from 185.5 to 210.5 (edges between pixel rows are left out).
    ExpectColumn(1000, 0, 183, Look::Fill);
    ExpectColumn(1000, 185, 185, Look::Border);
    ExpectColumn(1000, 188, 198, Look::DoubleFill);
    ExpectColumn(1000, 199, 200, Look::CoveredBorder);
    ExpectColumn(1000, 201, 208, Look::Fill);
    ExpectColumn(1000, 210, 210, Look::Border);
    ExpectColumn(1000, 213, kHeight - 1, Look::Background);
    ExpectRow(100, 11, 1268, Look::Fill);

    // Fully closed: nothing at all.
    DevConsole.slide = 0.0f;
    Frame(0.1);
    for (int x : {5, 10, 640, 1269}) ExpectColumn(x, 0, kHeight - 1, Look::Background);
}

} // namespace
