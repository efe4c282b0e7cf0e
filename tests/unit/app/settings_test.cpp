#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "diagnostics/log.h"
#include "test_support.h"

namespace {

// The unit tests run on SDL's dummy video driver, whose desktop is 1024 x 768.
constexpr int kDesktopWidth = 1024;
constexpr int kDesktopHeight = 768;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Settings = SettingsRecord{};
        OpenLogFile();
    }
    void TearDown() override { CloseLogFile(); }
    void Load(const std::string& ini)
    {
        WriteFile("config.ini", ini);
        LoadConfiguration();
        CloseLogFile();
    }
    ScopedWorkDir dir;
};

TEST_F(SettingsTest, EmptyFileGivesTheDefaults)
{
    Load("");
    const SettingsRecord& s = Settings;
    EXPECT_FALSE(s.Fullscreen);
    EXPECT_EQ(s.WindowWidth, kDesktopWidth);
    EXPECT_EQ(s.WindowHeight, kDesktopHeight);
    EXPECT_EQ(s.WindowX, 0);
    EXPECT_EQ(s.WindowY, 0);
    EXPECT_EQ(s.ResolutionX, kDesktopWidth);
    EXPECT_EQ(s.ResolutionY, kDesktopHeight);
    EXPECT_FALSE(s.VSync);
    EXPECT_FALSE(s.Debug);
    EXPECT_TRUE(s.CameraWobble);
    EXPECT_TRUE(s.Cheats);
    EXPECT_EQ(s.TexMipMap, 1);
    EXPECT_EQ(s.AAMult, 2);
    EXPECT_EQ(s.AOResolution, 1024);
    EXPECT_FLOAT_EQ(s.RenderDistance1, 1024.0f);
    EXPECT_FLOAT_EQ(s.mSensibility, 0.5f);
    EXPECT_FLOAT_EQ(s.xSensibility, 0.5f);
    const int bindings[] = {s.kForward, s.kBackward, s.kLeft, s.kRight, s.kSprint,
                            s.kJump,    s.kAction,   s.kDevConsole, s.kSnapshot, s.kPause};
    const int expected[] = {0x57, 0x53, 0x41, 0x44, 0xA0, 0x20, 0x45, 0xC0, 0x7B, 0x50};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bindings[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(s.aspectRatio, static_cast<float>(kDesktopWidth) / kDesktopHeight);
    EXPECT_EQ(s.windowRect.right, kDesktopWidth);
    EXPECT_EQ(s.windowRect.bottom, kDesktopHeight);
    EXPECT_EQ(ReadFile("log.txt").find("Loading config files... done!\n") != std::string::npos, true);
}

TEST_F(SettingsTest, MissingFileGivesTheSameDefaults)
{
    LoadConfiguration();
    EXPECT_EQ(Settings.WindowWidth, kDesktopWidth);
    EXPECT_EQ(Settings.kPause, 0x50);
}

struct ConfigCase {
    const char* name;
    const char* ini;
    int width, height, x, y, resX, resY;
    bool borderless;
    const char* logLine;
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class SettingsCases : public SettingsTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(SettingsCases, WindowAndDeviceSizes)
{
    const ConfigCase& c = GetParam();
    Load(c.ini);
    EXPECT_EQ(Settings.WindowWidth, c.width);
    EXPECT_EQ(Settings.WindowHeight, c.height);
    EXPECT_EQ(Settings.WindowX, c.x);
    EXPECT_EQ(Settings.WindowY, c.y);
    EXPECT_EQ(Settings.ResolutionX, c.resX);
    EXPECT_EQ(Settings.ResolutionY, c.resY);
    EXPECT_EQ(Settings.Borderless, c.borderless);
    EXPECT_FLOAT_EQ(Settings.screenRight, c.resX * 0.5f);
    EXPECT_FLOAT_EQ(Settings.screenLeft, -c.resX * 0.5f);
    EXPECT_FLOAT_EQ(Settings.screenBottom, c.resY * 0.5f);
    EXPECT_FLOAT_EQ(Settings.screenTop, -c.resY * 0.5f);
    const std::string log = ReadFile("log.txt");
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCases,
    ::testing::Values(
        ConfigCase{"Windowed", "[display]\nWindowWidth=1280\nWindowHeight=720\nWindowX=10\nWindowY=20\n", 1280, 720,
                   10, 20, 1280, 720, false, "Loading config files... done!\n"},
        ConfigCase{"ZeroWidth", "[display]\nWindowWidth=0\nWindowHeight=600\n", kDesktopWidth, 600, 0, 0,
                   kDesktopWidth, 600, false,
                   "Loading config files...window width cannot be 0! defaulting to desktop resolution...  done!\n"},
        ConfigCase{"ZeroHeight", "[display]\nWindowWidth=640\nWindowHeight=0\n", 640, kDesktopHeight, 0, 0, 640,
                   kDesktopHeight, false,
                   "Loading config files...window height cannot be 0! defaulting to desktop resolution...  done!\n"},
        ConfigCase{"FullscreenIgnoresWindowKeys",
                   "[display]\nFullscreen=1\nWindowWidth=800\nWindowX=5\nBorderless=1\n", kDesktopWidth,
                   kDesktopHeight, 0, 0, kDesktopWidth, kDesktopHeight, false, "Loading config files... done!\n"},
        ConfigCase{"ResolutionFromWindow", "[display]\nWindowWidth=1024\nWindowHeight=600\n", 1024, 600, 0, 0, 1024,
                   600, false, " done!\n"},
        ConfigCase{"ZeroDeviceSize", "[display]\nWindowWidth=800\nWindowHeight=600\nResolutionX=0\nResolutionY=0\n",
                   800, 600, 0, 0, 800, 600, false,
                   "device width cannot be 0! defaulting to window size... device height cannot be 0! defaulting "
                   "to window size...  done!\n"},
        ConfigCase{"DeviceDiffers",
                   "[display]\nWindowWidth=1280\nWindowHeight=720\nResolutionX=1920\nResolutionY=1080\nBorderless=1\n",
                   1280, 720, 0, 0, 1920, 1080, true, " done!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ValueKinds)
{
    Load("[display]\nAAKind=257\nVSync=2\nRenderDistance1=fast\n"
         "[game]\nDebug=1\nCameraWobble=0\n"
         "[controls]\nkPause=80\nkJump=0x20\nkForward=garbage\nmSensibility=1.25\n"
         "kAction=0123456789012345678901234567890123456789\n");
    EXPECT_EQ(Settings.AAKind, 1);
    EXPECT_TRUE(Settings.VSync);
    EXPECT_FLOAT_EQ(Settings.RenderDistance1, 0.0f);
    EXPECT_TRUE(Settings.Debug);
    EXPECT_FALSE(Settings.CameraWobble);
    EXPECT_EQ(Settings.kPause, 0x50);
    EXPECT_EQ(Settings.kJump, 0x20);
    EXPECT_EQ(Settings.kForward, 0);
    EXPECT_FLOAT_EQ(Settings.mSensibility, 1.25f);
}

TEST_F(SettingsTest, BinaryGarbageFileLoadsDefaults)
{
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    Load(garbage);
    EXPECT_EQ(Settings.WindowWidth, kDesktopWidth);
    EXPECT_EQ(Settings.kForward, 0x57);
}

} // namespace
