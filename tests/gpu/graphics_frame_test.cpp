// The real graphics layer on the display: start-up stages, frames read back from the back buffer, and a
// presented frame read from the window itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/application.h"
#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "diagnostics/log.h"
#include "gpu/graphics_state.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "gpu/window_pixels.h"
#include "platform/linux/win32/sdl_window.h"
#include "test_support.h"

namespace {

struct Rgb {
    int r, g, b;
};

class GraphicsFrameTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    static void SetUpTestSuite()
    {
        graphics_state::UseWindowSize(kWidth, kHeight);
        graphics_state::MakeWindowOnce();
    }

    void SetUp() override
    {
        ASSERT_NE(mainWindow, nullptr) << "needs a display";
        graphics_state::StartGraphics(false);
        GameState = Playing;
        FrameClock.frameTime = 0.0;
    }

    void TearDown() override
    {
        // The next test loads the programs again.
        graphics_state::StopGraphics();
        GameState = Starting;
    }

    void ReadBack()
    {
        UINT w = 0, h = 0;
        ASSERT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &pixels, &w, &h));
        ASSERT_EQ(w, static_cast<UINT>(kWidth));
        ASSERT_EQ(h, static_cast<UINT>(kHeight));
        // KORVEL_GPU_SNAPSHOTS=<folder> keeps each test's frame as a PPM to look at.
        if (const char* folder = std::getenv("KORVEL_GPU_SNAPSHOTS")) {
            const std::string name =
                std::string(folder) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm";
            if (FILE* file = std::fopen(name.c_str(), "wb")) {
                std::fprintf(file, "P6 %d %d 255\n", kWidth, kHeight);
                for (std::size_t i = 0; i < pixels.size(); i += 4) std::fwrite(&pixels[i], 1, 3, file);
                std::fclose(file);
            }
        }
    }

    // Pixel at x, y from the top-left corner.
    Rgb At(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Overlay coordinates (origin at the centre, y downwards) to pixels.
    Rgb AtOverlay(float x, float y) const
    {
        return At(static_cast<int>(std::floor(x + kWidth * 0.5f)), static_cast<int>(std::floor(y + kHeight * 0.5f)));
    }

    static void ExpectColour(Rgb got, Rgb want, const std::string& what, int tolerance = 2)
    {
        EXPECT_NEAR(got.r, want.r, tolerance) << what;
        EXPECT_NEAR(got.g, want.g, tolerance) << what;
        EXPECT_NEAR(got.b, want.b, tolerance) << what;
    }

    // The darkest pixel within one pixel of x, y: a one-pixel line on a pixel boundary may fall
    // on either side of it.
    Rgb DarkestNear(int x, int y) const
    {
        Rgb best{255, 255, 255};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c = At(x + dx, y + dy);
                if (c.r + c.g + c.b < best.r + best.g + best.b) best = c;
            }
        return best;
    }
    Float3 ToPixel(Float3 p) const
    {
        const Float3 s = ProjectToScreen(MultiplyMatrices(sceneView, sceneProjection), p, kWidth, kHeight);
        return {s.x + kWidth * 0.5f, s.y + kHeight * 0.5f, s.z};
    }

    // A world point seen through the scene camera, as a pixel.
    Rgb AtWorld(Float3 p) const
    {
        const Float3 s = ProjectToScreen(MultiplyMatrices(sceneView, sceneProjection), p, kWidth, kHeight);
        return AtOverlay(s.x, s.y);
    }

    std::vector<std::uint8_t> pixels;
};

const Rgb kClear{0, 51, 102};
const Rgb kBlack{0, 0, 0};

TEST_F(GraphicsFrameTest, HardwareAndSettingsReachTheDevice)
{
    EXPECT_NE(HardwareInfo.gpuDescription[0], L'\0');
    EXPECT_GT(HardwareInfo.totalPhysicalMemory, 0u);
    EXPECT_EQ(HardwareInfo.memoryStatus.dwLength, 64u);
    EXPECT_TRUE(mainProgram.loaded);
    EXPECT_TRUE(testProgram.loaded);
    EXPECT_TRUE(plainProgram.loaded);
    EXPECT_EQ(mainProgram.stride, 32u);
    EXPECT_EQ(plainProgram.stride, 28u);
}

TEST_F(GraphicsFrameTest, StartingCameraShowsTheGroundEdgeOnAndTheMarkUpwards)
{
    BeginFrame();
    DrawGridPass();
    DrawOverlayPass();
    ReadBack();
    ExpectColour(At(5, 5), kClear, "clear colour in a corner");
    ExpectColour(At(kWidth / 2, kHeight / 4), kClear, "above the horizon, off the mark");
    // The ground plane seen edge-on from its own height is one line through the centre, and the
    // vertical mark goes up from the centre.
    ExpectColour(DarkestNear(kWidth / 8, kHeight / 2), kBlack, "the horizon line", 40);
    ExpectColour(DarkestNear(kWidth / 2, kHeight / 2 - 40), kBlack, "the vertical mark", 40);
    ExpectColour(At(kWidth / 2, kHeight / 2 + 40), kClear, "below the mark");
}

TEST_F(GraphicsFrameTest, GridLinesLandWhereTheCameraProjectsThem)
{
    sceneView = LookAtMatrix({0, 4, -4}, {0, 0, 0}, {0, 1, 0});
    BeginFrame();
    DrawGridPass();
    ReadBack();
    // Midpoints of the six ground lines are dark; the centres of the four cells are clear.
    const Float3 lines[] = {{-2, 0, 1}, {0, 0, 1}, {2, 0, -1}, {1, 0, -2}, {-1, 0, 0}, {1, 0, 2}};
    for (const Float3& p : lines) {
        const Float3 at = ToPixel(p);
        const Rgb c = DarkestNear(static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_LT(c.b, 40) << "line at " << p.x << ", " << p.z;
    }
    const Float3 cells[] = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
    for (const Float3& p : cells) ExpectColour(AtWorld(p), kClear, "cell centre");
    const Float3 mark = ToPixel({0, 0.25f, 0});
    ExpectColour(DarkestNear(static_cast<int>(mark.x), static_cast<int>(mark.y)), kBlack, "the mark", 40);
}

TEST_F(GraphicsFrameTest, QuitPromptDarkensByAQuarter)
{
    GameState = QuitPrompt;
    BeginFrame();
    DrawOverlayPass();
    ReadBack();
    const Rgb dark{0, static_cast<int>(51 * 0.75f), static_cast<int>(102 * 0.75f)};
    ExpectColour(At(0, 0), dark, "top-left");
    ExpectColour(At(kWidth - 1, kHeight - 1), dark, "bottom-right");
    ExpectColour(At(kWidth / 2, kHeight / 2), dark, "centre");
}

TEST_F(GraphicsFrameTest, EveryPrimitiveDrawsWhereItWasAsked)
{
    ID3D11DeviceContext* c = GraphicsContext.context;
    const Float4 white{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1};
    BeginFrame();
    // 3D: a box in front of the starting camera, squashed to a slab, coloured by its vertices and tinted.
    sceneView = LookAtMatrix({0, 0, -3}, {0, 0, 0}, {0, 1, 0});
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOnState, 1);
    UseProgram(testProgram);
    objectWorld = TranslationMatrix(0.0f, 0.0f, 0.0f);
    DrawBox({0.3f, 0.3f, 0.3f}, white, {1, 0.5f, 0, 1});
    objectWorld = identityMatrix;

    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
    UseProgram(plainProgram);
    DrawRect(c, currentProgram, indexBuffer, constantBuffer, -300, -100, 60, 40, red, white);
    DrawLine(c, currentProgram, indexBuffer, constantBuffer, -300, 100, -200, 100, 6, green, green, white);
    DrawRectOutline(c, currentProgram, indexBuffer, constantBuffer, 150, -60, 100, 80, 4, yellow, white);
    DrawEllipse(c, currentProgram, indexBuffer, constantBuffer, 200, 100, 40, 20, blue, white);
    // A rectangle of negative width is wound the other way round: culled, as Direct3D does.
    DrawRect(c, currentProgram, indexBuffer, constantBuffer, 0, 150, -50, 20, red, white);
    ReadBack();

    ExpectColour(AtOverlay(0, 0), {255, 127, 0}, "box face, tinted by the constant colour");
    ExpectColour(AtOverlay(-270, -120), {255, 0, 0}, "inside the rect");
    ExpectColour(AtOverlay(-305, -120), kClear, "left of the rect");
    ExpectColour(AtOverlay(-270, -95), kClear, "below the rect's corner (y downwards)");
    ExpectColour(AtOverlay(-250, 100), {0, 255, 0}, "on the line");
    ExpectColour(AtOverlay(-250, 105), kClear, "beside the line");
    ExpectColour(AtOverlay(200, -60), {255, 255, 0}, "outline's top edge");
    ExpectColour(AtOverlay(250, -100), {255, 255, 0}, "outline's right edge");
    ExpectColour(AtOverlay(200, -100), kClear, "inside the outline");
    ExpectColour(AtOverlay(200, 100), {0, 0, 255}, "ellipse centre");
    ExpectColour(AtOverlay(235, 100), {0, 0, 255}, "ellipse along x");
    ExpectColour(AtOverlay(200, 125), kClear, "outside the ellipse along y");
    ExpectColour(AtOverlay(-25, 140), kClear, "the back-facing rect");
}

TEST_F(GraphicsFrameTest, DepthTestKeepsTheNearerBoxWhicheverIsDrawnFirst)
{
    sceneView = LookAtMatrix({0, 0, -3}, {0, 0, 0}, {0, 1, 0});
    const Float4 white{1, 1, 1, 1};
    BeginFrame();
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOnState, 1);
    UseProgram(testProgram);
    objectWorld = TranslationMatrix(0, 0, -1); // nearer, drawn first
    DrawBox({0.2f, 0.2f, 0.2f}, {1, 0, 0, 1}, white);
    objectWorld = TranslationMatrix(0, 0, 1);
    DrawBox({0.6f, 0.6f, 0.2f}, {0, 1, 0, 1}, white);
    objectWorld = identityMatrix;
    ReadBack();
    ExpectColour(AtOverlay(0, 0), {255, 0, 0}, "the nearer box");
    ExpectColour(AtOverlay(0, 50), {0, 255, 0}, "the farther box around it");
}

// What the window itself shows at x, y, read from the X server: the frame presented, not the back
// buffer. The driver presents over its own connection to the server, so this polls a moment for want.
Rgb WindowPixelBecomes(int x, int y, Rgb want)
{
    Rgb got{-1, -1, -1};
    for (int attempt = 0; attempt < 100; ++attempt) {
        int rgb[3];
        const char* error = "";
        if (!ReadWindowPixel(SdlWindowOf(mainWindow), x, y, rgb, &error)) {
            ADD_FAILURE() << "the window's pixel: " << error;
            break;
        }
        got = {rgb[0], rgb[1], rgb[2]};
        if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
}

TEST_F(GraphicsFrameTest, PresentShowsTheFrameInTheWindow)
{
    // Two frames in turn, each presented: the window follows them, the one with a red box and then
    // the bare clear colour.
    const Float4 red{1, 0, 0, 1}, white{1, 1, 1, 1};
    BeginFrame();
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
    UseProgram(plainProgram);
    DrawRect(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, -100, -60, 200, 60, red, white);
    PresentFrame();
    ExpectColour(WindowPixelBecomes(kWidth / 2, kHeight / 2 - 90, {255, 0, 0}), {255, 0, 0}, "the red frame");
    BeginFrame();
    PresentFrame();
    ExpectColour(WindowPixelBecomes(kWidth / 2, kHeight / 2 - 90, kClear), kClear, "the next frame, cleared");
}

} // namespace
