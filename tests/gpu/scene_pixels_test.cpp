// The whole game frame, pixel for pixel: the starting scene (with the physics view, the open console and
// the pause text), a scene of 1,000 cubes and a view turned away from most of them, rendered with fixed
// frame times and compared with the frames recorded in tests/fixtures/scene_frames.txt. Mesa's llvmpipe
// renders the same frame to the same bytes on every run, so the comparison is exact: any change to how
// draws reach GL that alters a pixel fails here. Each frame is also drawn a second time, from the same
// world, with the entity pass's shortcuts (skipping what is out of view, batching) switched off: the two
// must be the same bytes.
//
// To record the frames again (only when a change is meant to alter the picture):
//   KORVEL_RECORD_SCENE_FRAMES=1 ctest -R ScenePixels
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_state.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "graphics/device.h"
#include "graphics/entity_pass.h"
#include "graphics/buffers.h"
#include "graphics/frame.h"
#include "platform/d3d11.h"
#include "platform/test_hooks.h"
#include "test_support.h"
#include "world/entity.h"
#include "world/scene.h"
#include "world/spawn_registry.h"

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::filesystem::path FixturePath()
{
    return SourceDir() / "tests" / "fixtures" / "scene_frames.txt";
}

std::map<std::string, std::string> ReadFixture()
{
    std::map<std::string, std::string> frames;
    std::ifstream in(FixturePath());
    std::string name, hash;
    while (in >> name >> hash) frames[name] = hash;
    return frames;
}

class ScenePixels : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (const char* entry : {"Shaders", "Models"})
            std::filesystem::copy(SourceDir() / entry, dir.path() / entry, std::filesystem::copy_options::recursive);
        WriteFile(dir.path() / "config.ini",
                  "[display]\nWindowWidth=1280\nWindowHeight=720\nResolutionX=1280\nResolutionY=720\nVSync=0\n"
                  "[game]\nDebug=1\n");
        SetClockOverride(0);
        ASSERT_TRUE(InitializeApplication(nullptr, SW_SHOW));
        BuildStartingScene();
    }
    void TearDown() override
    {
        ShutdownApplication();
        SetClockOverride(-1);
    }

    // One pass of the main loop, the frame lasting 1/60 s on the frame clock.
    void Frame()
    {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ++frames;
        SetClockOverride(frames * 1000L / 60);
        UpdateFrame();
        if (view) sceneView = *view;
        DrawGridPass();
        DrawEntityPass();
        phaseBeforeOverlay = pausePhase;
        DrawOverlayPass();
        EndFrame();
    }
    // The frame just drawn once more from the same world (no clock tick, no world update, the pause
    // pulse where it was), with the entity pass's shortcuts off.
    void RedrawWithoutShortcuts()
    {
        const EntityPassShortcuts saved = entityPassShortcuts;
        entityPassShortcuts.cullBoxes = false;
        entityPassShortcuts.batchBoxes = false;
        entityPassShortcuts.batchMarkers = false;
        entityPassShortcuts.batchLines = false;
        const Matrix view = sceneView;
        BeginFrame();
        sceneView = view;
        DrawGridPass();
        DrawEntityPass();
        pausePhase = phaseBeforeOverlay;
        DrawOverlayPass();
        EndFrame();
        entityPassShortcuts = saved;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame();
    }

    static std::vector<std::uint8_t> BackBuffer()
    {
        std::vector<std::uint8_t> rgba;
        UINT width = 0, height = 0;
        EXPECT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &rgba, &width, &height));
        EXPECT_EQ(width, 1280u);
        EXPECT_EQ(height, 720u);
        return rgba;
    }

    // The back buffer of the frame just presented, as a hash; kept under its name. The same frame
    // drawn again without the shortcuts must give the same bytes.
    void Capture(const std::string& name)
    {
        std::vector<std::uint8_t> rgba = BackBuffer();
        ASSERT_EQ(rgba.size(), 1280u * 720u * 4u);
        RedrawWithoutShortcuts();
        const std::vector<std::uint8_t> plain = BackBuffer();
        if (plain != rgba) {
            std::size_t differing = 0;
            for (std::size_t i = 0; i < std::min(plain.size(), rgba.size()); ++i) differing += plain[i] != rgba[i];
            ADD_FAILURE() << "frame " << name << " differs in " << differing
                          << " bytes from the same frame drawn without the entity pass's shortcuts";
            WritePpm(name + "-plain", plain);
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(rgba)));
        captured.emplace_back(name, hex);
        images[name] = std::move(rgba);
    }

    // Compares every captured frame with the recorded one; a differing frame is written as a PPM
    // next to the temporary folder for a look.
    void Check()
    {
        if (std::getenv("KORVEL_RECORD_SCENE_FRAMES")) {
            std::map<std::string, std::string> all = ReadFixture();
            for (const auto& [name, hash] : captured) all[name] = hash;
            std::ofstream out(FixturePath(), std::ios::trunc);
            for (const auto& [name, hash] : all) out << name << ' ' << hash << '\n';
            GTEST_SKIP() << "recorded " << captured.size() << " frames in " << FixturePath();
        }
        const std::map<std::string, std::string> expected = ReadFixture();
        for (const auto& [name, hash] : captured) {
            const auto found = expected.find(name);
            ASSERT_NE(found, expected.end()) << "no recorded frame " << name << " in " << FixturePath();
            if (found->second == hash) continue;
            const auto path = WritePpm(name, images[name]);
            ADD_FAILURE() << "frame " << name << " differs from the recorded one (" << hash << " against "
                          << found->second << "); written to " << path;
        }
    }

    static std::filesystem::path WritePpm(const std::string& name, const std::vector<std::uint8_t>& rgba)
    {
        const auto path = std::filesystem::temp_directory_path() / ("korvel-" + name + ".ppm");
        std::ofstream ppm(path, std::ios::binary);
        ppm << "P6\n1280 720\n255\n";
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) ppm.write(reinterpret_cast<const char*>(&rgba[i]), 3);
        return path;
    }

    ScopedWorkDir dir;
    long frames = 0;
    double phaseBeforeOverlay = 0.0;
    std::optional<Matrix> view; // replaces the camera's view when set
    std::vector<std::pair<std::string, std::string>> captured;
    std::map<std::string, std::vector<std::uint8_t>> images;
};

// One test: start-up runs once per process.
TEST_F(ScenePixels, StartingSceneThenThousandCubes)
{
    Frame();
    Capture("start-first");
    Frames(89);
    Capture("start-90");

    // The physics view: Bullet's lines, the model's vertex markers and their numbers.
    DebugToggles.showPhysics = true;
    Frame();
    Capture("start-physics");
    DebugToggles.showPhysics = false;

    // The console with lines of every colour code and a typed line, slid fully in.
    DevConsole.lines = {L"&#00plain &#01green &#02red", L"&#03pale &#04blue &#05grey", L"no code at all"};
    DevConsole.scroll = 0.0f;
    DevConsole.input = L"spawn cube 3";
    DevConsole.cursor = 12;
    DevConsole.open = true;
    Frames(12);
    Capture("start-console");
    DevConsole.open = false;
    Frames(12);

    // The pause text, half-way up its pulse.
    GameState = Paused;
    Frames(45);
    Capture("start-paused");
    GameState = Playing;

    // Cubes resting on the ground in rows of 25, 0.7 m apart, in front of the camera and beyond the
    // edges of the view.
    for (int k = 0; k < 1000; ++k)
        SpawnObject(1, -8.0f + static_cast<float>(k % 25) * 0.7f, 0.3f, 5.0f + static_cast<float>(k / 25) * 0.7f,
                    L"cube");
    Frame();
    Capture("cubes-first");
    Frames(59);
    Capture("cubes-60");
    DebugToggles.showPhysics = true;
    Frame();
    Capture("cubes-physics");
    DebugToggles.showPhysics = false;

    // From the middle of the rows, turned to look along them sideways: half the cubes are behind the
    // camera, most of the rest beside the view.
    view = LookAtMatrix({0.5f, 1.5f, 19.0f}, {10.0f, 0.3f, 20.0f}, {0, 1, 0});
    Frame();
    Capture("cubes-turned");
    DebugToggles.showPhysics = true;
    Frame();
    Capture("cubes-turned-physics");
    DebugToggles.showPhysics = false;
    Check();
}

} // namespace
