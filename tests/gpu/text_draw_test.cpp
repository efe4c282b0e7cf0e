// Text drawn through the real device: where it lands, its colour, joined segments, the work a
// steady screen does, long and unusual texts, and the GL state left for the next draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "gpu/graphics_state.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"

namespace {

// Both halves are whole numbers, 640 and 360, so the screen's centre falls on a pixel corner and
// the middle pixel is read at x 640, y 360.
constexpr int kWidth = 1280, kHeight = 720;

// A back buffer read into memory, four bytes a pixel in rows without padding. At checks no bounds,
// so callers clamp first; in a 1280-wide image, pixel (640, 360) starts at byte (360 * 1280 + 640)
// * 4 = 1845760.
struct Image {
    std::vector<std::uint8_t> rgba;
    UINT width = 0, height = 0;
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    bool Lit(int x, int y) const
    {
        const std::uint8_t* p = At(x, y);
        // The brightest channel decides, so coloured text counts as well as white, while faint
        // antialiased edges of 96 or less do not.
        return std::max({p[0], p[1], p[2]}) > 96;
    }
};

// Starts inside out, so the first lit pixel sets all four edges and an untouched box keeps right
// at -1, which the tests read as "no ink". The edges are inclusive, hence the + 1 in the centres:
// columns 10 to 19 have their centre at 15.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive
    float CentreX() const { return (left + right + 1) * 0.5f; }
    float CentreY() const { return (top + bottom + 1) * 0.5f; }
};

// Scans the half-open area from x0, y0 up to but not including x1, y1. The area must lie inside
// the image, because Lit indexes the pixels unchecked.
Box Ink(const Image& image, int x0, int y0, int x1, int y1)
{
    Box b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.Lit(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The suite shares one window, device and pair of fonts, so glyphs and counters carry over from
// test to test. A test queues its texts between BeginTextFrame and EndTextFrame and then measures
// the returned image.
class TextOnScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        graphics_state::UseWindowSize(kWidth, kHeight);
        // These edges put the origin at the centre with y upwards, from -640 to 640 and from 360
        // down to -360. Text positions in the tests count pixels from the top left instead.
        Settings.screenLeft = -kWidth * 0.5f;
        Settings.screenRight = kWidth * 0.5f;
        Settings.screenTop = kHeight * 0.5f;
        Settings.screenBottom = -kHeight * 0.5f;
        graphics_state::MakeWindowOnce();
        graphics_state::StartGraphics(true);
    }
    // Leaves no device, program, buffer or font behind for the next suite.
    static void TearDownTestSuite()
    {
        graphics_state::StopGraphics();
        GameState = Starting;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on to use a
    // missing device.
    void SetUp() override { ASSERT_TRUE(GraphicsContext.device); }

    static void BeginTextFrame(float r = 0, float g = 0, float b = 0)
    {
        const FLOAT color[4] = {r, g, b, 1};
        GraphicsContext.context->ClearRenderTargetView(GraphicsContext.renderTargetView, color);
        PrimeFont(consolasFont);
        PrimeFont(arialFont);
    }
    // Flushes both fonts before reading back, since text still in a queue would be missing from
    // the image. Arial comes second and so lands on top where the two overlap. Nothing is
    // presented here; the next BeginTextFrame clears the same target.
    static Image EndTextFrame()
    {
        FlushText(consolasFont);
        FlushText(arialFont);
        Image image;
        EXPECT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &image.rgba, &image.width, &image.height));
        EXPECT_EQ(image.width, static_cast<UINT>(kWidth));
        return image;
    }
};

TEST_F(TextOnScreen, TestFrameInBothFontsSizesAndColours)
{
    // A coloured background instead of the default black, so that the opaque black line can be
    // seen in the snapshot.
    BeginTextFrame(0.0f, 0.2f, 0.4f);
    QueueText(arialFont, L"GAME PAUSED", kWidth * 0.5f, 200, 30, 0xFFFFFFFF, 1);
    QueueText(arialFont, L"Arial 12, left, opaque black", 20, 20, 12, 0xFF000000, 0);
    QueueText(arialFont, L"Arial 20, left, red", 20, 40, 20, 0xFF0000FF, 0);
    QueueText(arialFont, L"Arial 48, centred, half-transparent yellow", kWidth * 0.5f, 330, 48, 0x8000FFFF, 1);
    QueueText(consolasFont, L"> spawn cube", 20, 500, 12, 0xBBFFFFFF, 0);
    QueueText(consolasFont, L"Loading shaders...", 20, 520, 12, 0xFFFFFFFF, 0);
    FW1_RECTF box = {0, 0, kWidth, kHeight};
    // The second segment starts where the first one's measured width ends, so family and size here
    // must match those of the queued text.
    FW1_RECTF r = consolasFont.wrapper->MeasureString(L"Loading shaders...", L"Consolas", 12, &box, 0x800);
    QueueText(consolasFont, L" done!", 20 + (r.Right - r.Left), 520, 12, 0xFF88FF88, 0);
    QueueText(consolasFont, L"Consolas 10 light green", 20, 540, 10, 0xFF88FF88, 0);
    QueueText(consolasFont, L"Consolas 24 centred, blue", kWidth * 0.5f, 600, 24, 0xFFFF8040, 1);
    QueueText(consolasFont, L"Missing: \uE000\U0010FFFD  empty follows:", 20, 650, 16, 0xFFFFFFFF, 0);
    QueueText(consolasFont, L"", 20, 670, 16, 0xFFFFFFFF, 0);
    Image image = EndTextFrame();
    // The centred title is centred on its point.
    Box title = Ink(image, 0, 170, kWidth, 230);
    EXPECT_NEAR(title.CentreX(), kWidth * 0.5f, 1.5f);
    EXPECT_NEAR(title.CentreY(), 200.0f, 1.5f);
    // Written only when the variable names a folder; if the file cannot be opened the test carries
    // on without it.
    if (const char* folder = std::getenv("KORVEL_GPU_SNAPSHOTS")) {
        // Binary PPM of the back buffer, for looking at.
        std::string path = std::string(folder) + "/text_test_frame.ppm";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P6 %u %u 255\n", image.width, image.height);
            // Steps over four bytes but writes three, because a P6 file has no alpha.
            for (std::size_t i = 0; i < image.rgba.size(); i += 4) std::fwrite(&image.rgba[i], 1, 3, f);
            std::fclose(f);
        }
    }
    PresentFrame();
}

TEST_F(TextOnScreen, CentredInkIsCentredOnItsPointInBothFonts)
{
    struct Case {
        TextFont* font;
        const wchar_t* text;
        float x, y, size;
    } cases[] = {
        {&arialFont, L"GAME PAUSED", 640, 200, 30},
        {&arialFont, L"HOH", 300, 500, 64},
        {&consolasFont, L"MENU", 1000, 100, 12},
        {&consolasFont, L"XIX", 900, 400, 40},
    };
    BeginTextFrame();
    for (const Case& c : cases) QueueText(*c.font, c.text, c.x, c.y, c.size, 0xFFFFFFFF, 1);
    Image image = EndTextFrame();
    for (const Case& c : cases) {
        // All cases share one frame, so a case's ink must stay out of the others' search areas.
        // The area reaches four sizes each way, cut to the image: size 64 at (300, 500) searches x
        // 44 to 555 and y 244 to 719.
        int reach = static_cast<int>(c.size * 4);
        Box b = Ink(image, std::max(0, static_cast<int>(c.x) - reach), std::max(0, static_cast<int>(c.y) - reach),
                    std::min(kWidth, static_cast<int>(c.x) + reach), std::min(kHeight, static_cast<int>(c.y) + reach));
        // Stops before the centres of an empty box, which mean nothing, are compared.
        ASSERT_GE(b.right, 0) << "no ink";
        EXPECT_NEAR(b.CentreX(), c.x, 1.5f) << c.size;
        // The vertical tolerance grows with the text: 1.36 pixels at size 12, 2.92 at size 64.
        EXPECT_NEAR(b.CentreY(), c.y, 1.0f + c.size * 0.03f) << c.size;
    }
}

TEST_F(TextOnScreen, LeftTextStartsAtItsPointInItsColour)
{
    BeginTextFrame();
    // ABGR: red 0xF0, green 0x80, blue 0x20.
    QueueText(arialFont, L"IIII", 100, 100, 80, 0xFF2080F0, 0);
    QueueText(arialFont, L"IIII", 100, 300, 80, 0x80FFFFFF, 0); // half alpha over black
    Image image = EndTextFrame();
    // Ends at row 250 to keep the second line, queued at 300, out of the box.
    Box b = Ink(image, 0, 0, kWidth, 250);
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.left, 110);
    EXPECT_GE(b.top, 100);
    // The baseline lies 80 * 1854 / 2048 = 72.4 pixels below the text's point, at 172.4. The + 1
    // turns the inclusive last row into an edge.
    EXPECT_NEAR(b.bottom + 1, 100 + 80 * 1854.0f / 2048.0f, 1.5f); // stands on the baseline
    // The middle of the first stem is fully covered: exactly the colour.
    int midX = b.left + 3, midY = (b.top + b.bottom) / 2;
    const std::uint8_t* p = image.At(midX, midY);
    EXPECT_NEAR(p[0], 0xF0, 2);
    EXPECT_NEAR(p[1], 0x80, 2);
    EXPECT_NEAR(p[2], 0x20, 2);
    // The second line is the same text 200 rows lower, so this is the same spot of the same stem;
    // alpha 0x80 in white over black leaves 128.
    const std::uint8_t* q = image.At(midX, midY + 200);
    EXPECT_NEAR(q[0], 128, 3);
    EXPECT_NEAR(q[1], 128, 3);
}

TEST_F(TextOnScreen, MeasuredSegmentsJoinLikeTheWholeText)
{
    struct Case {
        TextFont* font;
        const wchar_t* family;
        std::wstring first, second;
        float size;
    } cases[] = {
        {&consolasFont, L"Consolas", L"Loading shaders...", L" done!", 12},
        {&arialFont, L"Arial", L"Frame time ", L"16.7 ms", 20},
        {&arialFont, L"Arial", L"WAVE", L"VAW", 33},
    };
    for (const Case& c : cases) {
        BeginTextFrame();
        FW1_RECTF box = {0, 0, kWidth, kHeight};
        FW1_RECTF r = c.font->wrapper->MeasureString(c.first.c_str(), c.family, c.size, &box, 0x800);
        // The whole text goes at y 100 and its two parts at y 300. Both lines start at the same
        // half pixel and lie a whole 200 rows apart, so glyphs that join correctly cover the same
        // pixels.
        QueueText(*c.font, c.first + c.second, 20.5f, 100, c.size, 0xFFFFFFFF, 0);
        QueueText(*c.font, c.first, 20.5f, 300, c.size, 0xFFFFFFFF, 0);
        QueueText(*c.font, c.second, 20.5f + (r.Right - r.Left), 300, c.size, 0xFFFFFFFF, 0);
        Image image = EndTextFrame();
        int differing = 0, lit = 0;
        for (int y = 90; y < 100 + 2 * static_cast<int>(c.size); ++y)
            for (int x = 0; x < kWidth; ++x) {
                lit += image.Lit(x, y);
                // Compares lit against unlit, not exact bytes, so a small difference in shade
                // passes but a shifted glyph does not.
                differing += image.Lit(x, y) != image.Lit(x, y + 200);
            }
        // Two blank lines would match as well, so there has to be some ink.
        EXPECT_GT(lit, 50);
        EXPECT_EQ(differing, 0) << std::string(c.first.begin(), c.first.end());
    }
}

TEST_F(TextOnScreen, ASteadyScreenDoesNoTextWorkFromFrameToFrame)
{
    auto frame = [] {
        BeginTextFrame();
        for (int i = 0; i < 20; ++i)
            QueueText(consolasFont, L"line " + std::to_wstring(i), 20, 20.0f + 14 * i, 12, 0xFFFFFFFF, 0);
        QueueText(arialFont, L"GAME PAUSED", 640, 200, 30, 0xFFFFFFFF, 1);
        EndTextFrame();
    };
    // Warm-up: layouts, glyphs and uploads needed by this screen are done before the counters are
    // copied.
    frame();
    frame();
    FontWorkCounters before = fontCounters;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(fontCounters.layoutsBuilt, before.layoutsBuilt);
    EXPECT_EQ(fontCounters.textsShaped, before.textsShaped);
    EXPECT_EQ(fontCounters.glyphsRasterised, before.glyphsRasterised);
    EXPECT_EQ(fontCounters.atlasBytesUploaded, before.atlasBytesUploaded);
    EXPECT_EQ(fontCounters.drawCalls - before.drawCalls, 20u); // one per font and frame
    // A new text uploads only the rows its new glyphs went to.
    BeginTextFrame();
    // These characters appear in no earlier test here, so they need new glyphs. The difference can
    // still be taken from the old copy, as the ten steady frames uploaded nothing.
    QueueText(consolasFont, L"#@&", 20, 20, 12, 0xFFFFFFFF, 0);
    EndTextFrame();
    EXPECT_GT(fontCounters.atlasBytesUploaded, before.atlasBytesUploaded);
    EXPECT_LE(fontCounters.atlasBytesUploaded - before.atlasBytesUploaded, 1024u * 40u);
}

TEST_F(TextOnScreen, EmptyLongAndMissingGlyphTextsDraw)
{
    BeginTextFrame();
    QueueText(consolasFont, L"", 20, 20, 12, 0xFFFFFFFF, 0);
    QueueText(consolasFont, std::wstring(10000, L'#'), 20, 100, 12, 0xFFFFFFFF, 0);
    QueueText(arialFont, L"\uE000\U0010FFFD\u0378", 640, 400, 40, 0xFFFFFFFF, 1);
    // Centred far to the left of the screen; no check looks for its ink, it only has to get
    // through queueing and drawing.
    QueueText(arialFont, std::wstring(10000, L'x'), -5000, 600, 16, 0xFFFFFFFF, 1);
    Image image = EndTextFrame();
    EXPECT_GT(Ink(image, 0, 95, kWidth, 125).right, kWidth - 10); // runs off the right edge
    EXPECT_GE(Ink(image, 560, 340, 720, 460).right, 0);           // missing-glyph boxes
    EXPECT_EQ(Ink(image, 0, 0, kWidth, 50).right, -1);            // the empty text drew nothing
}

TEST_F(TextOnScreen, AGrowingAtlasKeepsTheGlyphsAlreadyQueued)
{
    // Covers only the rows around the greeting. The alphabets queued at y 400 stay below it and
    // cannot change the mask.
    auto mask = [](const Image& image) {
        std::vector<bool> lit;
        for (int y = 80; y < 140; ++y)
            for (int x = 0; x < 400; ++x) lit.push_back(image.Lit(x, y));
        return lit;
    };
    BeginTextFrame();
    QueueText(arialFont, L"Hello, atlas", 20, 90, 30, 0xFFFFFFFF, 0);
    std::vector<bool> before = mask(EndTextFrame());

    std::uint64_t growths = fontCounters.atlasGrowths;
    BeginTextFrame();
    QueueText(arialFont, L"Hello, atlas", 20, 90, 30, 0xFFFFFFFF, 0);
    // Each new size needs its own glyph images, which fill the atlas until it grows; the loop
    // gives up after size 157. The greeting has to be queued before this, so that its glyphs are
    // placed in the old atlas but drawn from the grown one.
    for (int size = 40; size < 160 && fontCounters.atlasGrowths == growths; size += 3)
        QueueText(arialFont, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, 400, static_cast<float>(size), 0xFFFFFFFF, 0);
    EXPECT_GT(fontCounters.atlasGrowths, growths);
    Image grown = EndTextFrame();
    EXPECT_EQ(mask(grown), before);
}

TEST_F(TextOnScreen, DrawsAfterTheTextUseTheirOwnState)
{
    BeginTextFrame();
    QueueText(arialFont, L"text first", 20, 20, 20, 0xFFFFFFFF, 0);
    EndTextFrame();
    // A half-transparent rectangle after the text blends as the device's state says.
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
    UseProgram(plainProgram);
    DrawRect(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, -100, 100, 200, 200, {1, 0, 0, 0.5f},
             {1, 1, 1, 1});
    Image image;
    ASSERT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &image.rgba, &image.width, &image.height));
    // The rectangle spans the origin, which is the middle of the screen and far from the text; red
    // at half alpha over black gives 128.
    const std::uint8_t* p = image.At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(p[0], 128, 3);
    EXPECT_NEAR(p[1], 0, 2);
    EXPECT_NEAR(p[2], 0, 2);
}

TEST_F(TextOnScreen, PauseTextPulsesWithThePhase)
{
    struct Case {
        double frameTime;
        int alpha; // trunc(255 * sin(2 * frameTime)) in single precision
    } cases[] = {
        {0.25, 122},                 // phase 0.5
        {3.14159265358979 / 4, 255}, // phase pi/2
        {1.0, 231},                  // phase 2
        {1.6, 0},                    // past pi: back to 0, invisible
    };
    for (const Case& c : cases) {
        GameState = Paused;
        // The pulse builds up from frame to frame, so each case starts it again from 0. The
        // overlay pass then adds twice the frame time, set by hand because no frame clock runs
        // here.
        pausePhase = 0.0;
        FrameClock.frameTime = c.frameTime;
        BeginTextFrame();
        DrawOverlayPass();
        Image image = EndTextFrame();
        int brightest = 0;
        for (int y = 170; y < 230; ++y)
            for (int x = 400; x < 880; ++x) brightest = std::max<int>(brightest, image.At(x, y)[1]);
        EXPECT_NEAR(brightest, c.alpha, 1) << c.frameTime;
        // Lit sees nothing at 96 or below, so the invisible case has no box to measure.
        if (c.alpha > 96) {
            Box b = Ink(image, 0, 150, kWidth, 250);
            EXPECT_NEAR(b.CentreX(), kWidth * 0.5f, 1.5f);
        }
    }
    // Playing resets the pulse and queues nothing.
    GameState = Playing;
    // Starts away from 0, or the reset could not be seen.
    pausePhase = 1.0;
    FrameClock.frameTime = 0.1;
    BeginTextFrame();
    DrawOverlayPass();
    EXPECT_EQ(pausePhase, 0.0);
    // Read before EndTextFrame flushes the font, while a queued text would still be counted.
    EXPECT_EQ(arialFont.usedCount, 0u);
    EndTextFrame();
    GameState = Starting;
}

} // namespace
