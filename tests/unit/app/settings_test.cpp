/*
 * Each test writes a config.ini into a temporary working directory, calls LoadConfiguration, then
 * checks the global Settings record and the line the loader left in log.txt. One base fixture
 * resets that shared state and opens the log, and its Load helper writes the file, loads it and
 * closes the log, so log.txt is read only afterwards. Tables of cases reuse the fixture for window
 * and device sizes, non-finite numbers, window edges and the device range. The tests at the end
 * build files by hand that are missing, unreadable, oddly encoded or hold oversized integers, and
 * some of them call LoadConfiguration directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "diagnostics/log.h"
#include "platform/system.h"
#include "platform/win32.h"
#include "test_support.h"

namespace {

#if defined(_WIN32)
// The desktop the tests run on (under Wine the X screen's).
const int kDesktopWidth = GetSystemMetrics(SM_CXSCREEN);
const int kDesktopHeight = GetSystemMetrics(SM_CYSCREEN);
#else
// The unit tests run on SDL's dummy video driver, whose desktop is 1024 x 768.
constexpr int kDesktopWidth = 1024;
constexpr int kDesktopHeight = 768;
#endif

// The dir member is built before SetUp runs and destroyed after TearDown, so the log is opened
// inside the temporary directory and closed before that directory is removed.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
#if !defined(_WIN32)
        // The last argument, 0, keeps a driver already named in the environment. The desktop
        // constants above describe the dummy driver, so with another one the expected desktop
        // sizes may not match.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
#endif
        // Settings is a global that outlives a test, so without this reset a value loaded by one
        // test could be mistaken for a default in the next.
        Settings = SettingsRecord{};
        // Opened before the load, so that the configuration line has a log to go to.
        OpenLogFile();
    }
    void TearDown() override
    {
        // After Load this is the second close in a row, so CloseLogFile has to accept a log that
        // is already closed. Tests that call LoadConfiguration themselves may rely on this one.
        CloseLogFile();
    }
    void Load(const std::string& ini)
    {
        WriteFile("config.ini", ini);
        LoadConfiguration();
        // Closing first makes sure the whole configuration line is in log.txt when the test reads
        // it back. Anything logged after Load needs the log opened again.
        CloseLogFile();
    }
    ScopedWorkDir dir;
};

TEST_F(SettingsTest, EmptyFileGivesTheDefaults)
{
    // The file exists but holds no keys, which is a different path from the missing file tested
    // below.
    Load("");
    const SettingsRecord& s = Settings;
    EXPECT_FALSE(s.Fullscreen);
    EXPECT_EQ(s.WindowWidth, kDesktopWidth);
    EXPECT_EQ(s.WindowHeight, kDesktopHeight);
    EXPECT_EQ(s.WindowX, 0);
    EXPECT_EQ(s.WindowY, 0);
    // With no Resolution keys the device takes the window's size, and the window here has the
    // desktop's.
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
    // Entry i here is compared with entry i of expected, so a new binding must go into both arrays
    // at the same place and the loop's 10 must grow with them.
    const int bindings[] = {s.kForward, s.kBackward, s.kLeft,       s.kRight,    s.kSprint,
                            s.kJump,    s.kAction,   s.kDevConsole, s.kSnapshot, s.kPause};
    const int expected[] = {0x57, 0x53, 0x41, 0x44, 0xA0, 0x20, 0x45, 0xC0, 0x7B, 0x50};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bindings[i], expected[i]) << i;
    // The cast makes this a float division: 1024 / 768 in integers would give 1 instead of about
    // 1.333.
    EXPECT_FLOAT_EQ(s.aspectRatio, static_cast<float>(kDesktopWidth) / kDesktopHeight);
    EXPECT_EQ(s.windowRect.right, kDesktopWidth);
    EXPECT_EQ(s.windowRect.bottom, kDesktopHeight);
    EXPECT_EQ(ReadFile("log.txt").find("Loading config files... done!\n") != std::string::npos, true);
}

TEST_F(SettingsTest, MissingFileGivesTheSameDefaults)
{
    // The working directory is fresh, so no config.ini exists. Load is not used because it would
    // write one.
    LoadConfiguration();
    EXPECT_EQ(Settings.WindowWidth, kDesktopWidth);
    EXPECT_EQ(Settings.kPause, 0x50);
}

// One row of the table: the text of config.ini and what must come out of it. The name becomes part
// of the test's name, so it has to be unique in its suite and made of letters and digits, without
// spaces.
struct ConfigCase {
    const char* name;
    const char* ini;
    int width, height, x, y, resX, resY;
    bool borderless;
    const char* logLine;
};

// GoogleTest finds this overload by the argument's type and prints the row's name. Otherwise it
// would dump the struct's raw bytes, pointers included.
void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

// Deriving from both keeps the SetUp, TearDown and Load of SettingsTest and adds GetParam for the
// row.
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
    // The screen edges lie around a centre of 0 and come from the device size, not the window's.
    // For DeviceDiffers, 1920 x 1080 gives right 960 and left -960, bottom 540 and top -540,
    // though the window is 1280 x 720. Bottom is the positive one.
    EXPECT_FLOAT_EQ(Settings.screenRight, c.resX * 0.5f);
    EXPECT_FLOAT_EQ(Settings.screenLeft, -c.resX * 0.5f);
    EXPECT_FLOAT_EQ(Settings.screenBottom, c.resY * 0.5f);
    EXPECT_FLOAT_EQ(Settings.screenTop, -c.resY * 0.5f);
    const std::string log = ReadFile("log.txt");
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
}

// The window size is settled before the device size falls back to it. In ZeroWidth the width 0
// becomes the desktop's, and the device then gets the desktop width by 600. Fullscreen drops the
// window keys altogether: width 800, X 5 and Borderless=1 leave no trace and give no warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCases,
    ::testing::Values(
        ConfigCase{"Windowed", "[display]\nWindowWidth=1280\nWindowHeight=720\nWindowX=10\nWindowY=20\n", 1280, 720, 10,
                   20, 1280, 720, false, "Loading config files... done!\n"},
        ConfigCase{"ZeroWidth", "[display]\nWindowWidth=0\nWindowHeight=600\n", kDesktopWidth, 600, 0, 0, kDesktopWidth,
                   600, false,
                   "Loading config files...window width cannot be 0! defaulting to desktop resolution...  done!\n"},
        ConfigCase{"ZeroHeight", "[display]\nWindowWidth=640\nWindowHeight=0\n", 640, kDesktopHeight, 0, 0, 640,
                   kDesktopHeight, false,
                   "Loading config files...window height cannot be 0! defaulting to desktop resolution...  done!\n"},
        ConfigCase{"FullscreenIgnoresWindowKeys", "[display]\nFullscreen=1\nWindowWidth=800\nWindowX=5\nBorderless=1\n",
                   kDesktopWidth, kDesktopHeight, 0, 0, kDesktopWidth, kDesktopHeight, false,
                   "Loading config files... done!\n"},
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

// A row lists all three floats, even those its text does not set, so it also shows that a bad
// value leaves the others at 0.5, 0.5 and 1024.
struct FloatCase {
    const char* name;
    const char* ini;
    float mSensibility, xSensibility, renderDistance1;
    const char* warnings; // what stands between "Loading config files..." and " done!"
};

void PrintTo(const FloatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FloatSettingCases : public SettingsTest, public ::testing::WithParamInterface<FloatCase> {};

// One non-finite sensitivity makes the camera NaN (0 x inf): such values take the default with a warning.
TEST_P(FloatSettingCases, NonFiniteOrAbsurdValuesTakeTheirDefault)
{
    const FloatCase& c = GetParam();
#if defined(_WIN32)
    // The names are wrapped in std::string because == on two char pointers would compare
    // addresses. The skip returns from the test body, so it has to come before the load.
    if (std::string(c.name) == "Infinite" || std::string(c.name) == "NotANumber")
        GTEST_SKIP() << "not yet on Windows: the C runtime's _wtof reads no inf or nan (0 is taken, without a warning)";
#endif
    Load(c.ini);
    EXPECT_FLOAT_EQ(Settings.mSensibility, c.mSensibility);
    EXPECT_FLOAT_EQ(Settings.xSensibility, c.xSensibility);
    EXPECT_FLOAT_EQ(Settings.RenderDistance1, c.renderDistance1);
    const std::string log = ReadFile("log.txt");
    // The search runs from the opening words to "done!", so a missing, extra or reordered warning
    // fails the row. Each warning ends in a space of its own, which leaves two spaces before
    // "done!" when there is one and a single space when there is none.
    EXPECT_NE(log.find(std::string("Loading config files...") + c.warnings + " done!\n"), std::string::npos) << log;
}

// Warnings follow the loader's order, not the file's: NotANumber writes xSensibility first, yet
// mSensibility is reported first. 1e39 is beyond the largest float, about 3.4e38, and so is not
// finite as a float, while -3e38 fits and is kept. The limits are inclusive: 100 and -100 stay,
// 100.5 does not. Text such as "fast" reads as 0, which is in range, so it gives neither a warning
// nor the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatSettingCases,
    ::testing::Values(FloatCase{"Infinite", "[controls]\nmSensibility=inf\n", 0.5f, 0.5f, 1024.0f,
                                "mSensibility=inf is out of range (-100 to 100)! defaulting to .5... "},
                      FloatCase{"NotANumber", "[controls]\nxSensibility=nan\nmSensibility=-INFINITY\n", 0.5f, 0.5f,
                                1024.0f,
                                "mSensibility=-INFINITY is out of range (-100 to 100)! defaulting to .5... "
                                "xSensibility=nan is out of range (-100 to 100)! defaulting to .5... "},
                      FloatCase{"BeyondFloat", "[display]\nRenderDistance1=1e39\n[controls]\nxSensibility=1e39\n", 0.5f,
                                0.5f, 1024.0f,
                                "RenderDistance1=1e39 is out of range (a finite number)! defaulting to 1024.0... "
                                "xSensibility=1e39 is out of range (-100 to 100)! defaulting to .5... "},
                      FloatCase{"Absurd", "[controls]\nmSensibility=100.5\nxSensibility=-1000\n", 0.5f, 0.5f, 1024.0f,
                                "mSensibility=100.5 is out of range (-100 to 100)! defaulting to .5... "
                                "xSensibility=-1000 is out of range (-100 to 100)! defaulting to .5... "},
                      FloatCase{"EdgesAreKept",
                                "[display]\nRenderDistance1=-3e38\n[controls]\nmSensibility=100\nxSensibility=-100\n",
                                100.0f, -100.0f, -3e38f, ""},
                      FloatCase{"TextIsStillZero", "[controls]\nmSensibility=fast\n", 0.0f, 0.5f, 1024.0f, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Left and top are the window's position, right and bottom the position plus the size.
struct RectCase {
    const char* name;
    const char* ini;
    LONG left, top, right, bottom;
};

void PrintTo(const RectCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowRectCases : public SettingsTest, public ::testing::WithParamInterface<RectCase> {};

// Position plus size saturates at the 32-bit limits instead of overflowing.
TEST_P(WindowRectCases, EdgesNeverOverflow)
{
    const RectCase& c = GetParam();
    Load(c.ini);
    EXPECT_EQ(Settings.windowRect.left, c.left);
    EXPECT_EQ(Settings.windowRect.top, c.top);
    EXPECT_EQ(Settings.windowRect.right, c.right);
    EXPECT_EQ(Settings.windowRect.bottom, c.bottom);
}

// Ordinary shows the plain sum: -10 + 640 = 630 and 20 + 480 = 500. In LargestX, 2147483647 + 640
// stays at 2147483647, and in SmallestXNegativeWidth, -2147483648 - 1 stays at the lower limit.
// That limit is written as -2147483647 - 1 because 2147483648 by itself does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRectCases,
    ::testing::Values(RectCase{"LargestX", "[display]\nWindowX=2147483647\nWindowWidth=640\nWindowHeight=480\n",
                               2147483647, 0, 2147483647, 480},
                      RectCase{"LargestWidth", "[display]\nWindowX=1\nWindowWidth=2147483647\nWindowHeight=480\n", 1, 0,
                               2147483647, 480},
                      RectCase{"SmallestXNegativeWidth",
                               "[display]\nWindowX=-2147483648\nWindowWidth=-1\nWindowHeight=480\n", -2147483647 - 1, 0,
                               -2147483647 - 1, 480},
                      RectCase{"SmallestYNegativeHeight", "[display]\nWindowY=-2147483648\nWindowHeight=-2147483648\n",
                               0, -2147483647 - 1, kDesktopWidth, -2147483647 - 1},
                      RectCase{"Ordinary", "[display]\nWindowX=-10\nWindowY=20\nWindowWidth=640\nWindowHeight=480\n",
                               -10, 20, 630, 500}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty warnings string is a check too: the load must then pass without any warning.
struct SizeCase {
    const char* name;
    const char* ini;
    const char* warnings;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceSizeCases : public SettingsTest, public ::testing::WithParamInterface<SizeCase> {};

// Sizes the device cannot take are kept (the device stage reports them) and named in one warning each.
TEST_P(DeviceSizeCases, SizesOutsideTheDeviceRangeAreNamed)
{
    const SizeCase& c = GetParam();
    Load(c.ini);
    const std::string log = ReadFile("log.txt");
    EXPECT_NE(log.find(std::string("Loading config files...") + c.warnings + " done!\n"), std::string::npos) << log;
}

// The limits are inclusive, so 16384 passes silently and 16385 is named. In Negative the device
// width is taken over from the window's -5, but only WindowWidth is reported. A size of 0 is
// replaced before the range matters, so it gets its own message and no range warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSizeCases,
    ::testing::Values(SizeCase{"Negative", "[display]\nWindowWidth=-5\nWindowHeight=480\n",
                               "WindowWidth=-5 is out of range! the device takes 1 to 16384... "},
                      SizeCase{"LargestTaken", "[display]\nWindowWidth=16384\nWindowHeight=16384\n", ""},
                      SizeCase{"JustTooHigh", "[display]\nWindowWidth=640\nWindowHeight=16385\n",
                               "WindowHeight=16385 is out of range! the device takes 1 to 16384... "},
                      SizeCase{"Huge", "[display]\nWindowWidth=2147483647\nWindowHeight=100000\n",
                               "WindowWidth=2147483647 is out of range! the device takes 1 to 16384... "
                               "WindowHeight=100000 is out of range! the device takes 1 to 16384... "},
                      SizeCase{"DeviceOnly",
                               "[display]\nWindowWidth=640\nWindowHeight=480\nResolutionX=32767\nResolutionY=-1\n",
                               "ResolutionX=32767 is out of range! the device takes 1 to 16384... "
                               "ResolutionY=-1 is out of range! the device takes 1 to 16384... "},
                      SizeCase{"ZeroKeepsItsOwnWarning", "[display]\nWindowWidth=0\nWindowHeight=480\nResolutionX=0\n",
                               "window width cannot be 0! defaulting to desktop resolution... "
                               "device width cannot be 0! defaulting to window size... "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ValueKinds)
{
    Load("[display]\nAAKind=257\nVSync=2\nRenderDistance1=fast\n"
         "[game]\nDebug=1\nCameraWobble=0\n"
         "[controls]\nkPause=80\nkJump=0x20\nkForward=garbage\nmSensibility=1.25\n"
         "kAction=0123456789012345678901234567890123456789\n");
    // 257 is 256 + 1, and the 1 expected here is what its low eight bits hold.
    EXPECT_EQ(Settings.AAKind, 1);
    // 2 counts as on: the switch is not limited to 0 and 1.
    EXPECT_TRUE(Settings.VSync);
    EXPECT_FLOAT_EQ(Settings.RenderDistance1, 0.0f);
    EXPECT_TRUE(Settings.Debug);
    EXPECT_FALSE(Settings.CameraWobble);
    // Key codes may be decimal or hexadecimal: 80 is 0x50, and kJump's 0x20 is read as it stands.
    EXPECT_EQ(Settings.kPause, 0x50);
    EXPECT_EQ(Settings.kJump, 0x20);
    // A key that is present but not a number gives 0, not its default 0x57, which is for missing
    // keys. The forty digits of kAction have no expected value; the load only has to get through
    // them.
    EXPECT_EQ(Settings.kForward, 0);
    EXPECT_FLOAT_EQ(Settings.mSensibility, 1.25f);
}

TEST_F(SettingsTest, BinaryGarbageFileLoadsDefaults)
{
    std::string garbage;
    // 131 is odd, so each run of 256 steps produces every byte value once, NUL included. The bytes
    // are the same in every run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    Load(garbage);
    EXPECT_EQ(Settings.WindowWidth, kDesktopWidth);
    EXPECT_EQ(Settings.kForward, 0x57);
}

// A config.ini that is there but cannot be read as text: one warning on the configuration's line
// naming the file and why, every key its default, and no wait (a FIFO without a writer would block
// an ordinary open for good).
TEST_F(SettingsTest, UnreadableFileIsNamedOnTheConfigurationLine)
{
    // The lambdas below capture nothing, which is what lets them convert to the plain function
    // pointer make.
    struct Case {
        const char* name;
        void (*make)();
        const char* why;
    };
    // The UTF-16 text passes its length, 22 bytes (a 2-byte mark and 10 characters of 2 bytes),
    // because a string built from the bare literal would end at the first NUL.
    const Case cases[] = {
        {"folder", [] { std::filesystem::create_directory("config.ini"); }, "it is a folder"},
#if !defined(_WIN32)
        {"FIFO", [] { ::mkfifo("config.ini", 0644); }, "it is not a regular file"},
#endif
        {"UTF-16 big-endian",
         [] { WriteFile("config.ini", std::string("\xFE\xFF\0[\0d\0i\0s\0p\0l\0a\0y\0]\0\n", 22)); },
         "it is UTF-16 big-endian text, not UTF-8 or UTF-16 little-endian"},
        {"binary garbage",
         [] {
             std::string garbage;
             // These bytes hold control characters as well as NULs, and the reason expected is the
             // NULs.
             for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
             WriteFile("config.ini", garbage);
         },
         "it is not text (it holds NUL characters)"},
        {"control characters", [] { WriteFile("config.ini", std::string(200, '\x01') + "[display]\n"); },
         "it is not text (it holds control characters)"},
    };
    for (const Case& c : cases) {
        // Where the platform's reader takes UTF-16 big-endian text (Wine's), its warning says so
        // instead: settings_numbers_test.cpp checks each platform's.
        if (std::string(c.name) == "UTF-16 big-endian" && ProfileReadsUtf16BigEndian()) continue;
        // The previous pass may have left a folder or a FIFO under this name. WriteFile could not
        // replace a folder, and opening a FIFO for writing would wait for a reader.
        std::filesystem::remove_all("config.ini");
        c.make();
        // SetUp runs once for the whole test, so each pass resets the record and reopens the log
        // itself.
        Settings = SettingsRecord{};
        OpenLogFile();
        // Called directly, since Load would write a config.ini over the one just made.
        LoadConfiguration();
        CloseLogFile();
        const std::string log = ReadFile("log.txt");
        EXPECT_NE(log.find(std::string("Loading config files...config.ini cannot be read as text (") + c.why +
                           ")! missing settings take their defaults...  done!\n"),
                  std::string::npos)
            << c.name << ": " << log;
        EXPECT_EQ(Settings.WindowWidth, kDesktopWidth) << c.name;
        EXPECT_EQ(Settings.kForward, 0x57) << c.name;
    }
}

#if !defined(_WIN32) // POSIX permissions
TEST_F(SettingsTest, UnreadableByItsOwnerIsNamed)
{
    // Root ignores the permission bits, so the file would load and give a width of 800.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // The width differs from the default on purpose: the desktop width expected below shows that
    // the file was not read.
    WriteFile("config.ini", "[display]\nWindowWidth=800\n");
    ::chmod("config.ini", 0);
    LoadConfiguration();
    CloseLogFile();
    EXPECT_NE(ReadFile("log.txt").find("config.ini cannot be read as text (it cannot be opened: Permission denied)"),
              std::string::npos);
    EXPECT_EQ(Settings.WindowWidth, kDesktopWidth);
}
#endif

// Text files stay silent: UTF-8 with or without its mark, UTF-16 little-endian, a stray control.
TEST_F(SettingsTest, TextFilesGiveNoWarning)
{
    // The length is 2 bytes for the mark plus 26 characters of 2 bytes, 54 in all. The zeros of
    // 800 are written \x30 because a digit 0 straight after \0 would be read as part of the same
    // octal escape and a byte would be lost.
    const std::string utf16 = std::string("\xFF\xFE[\0d\0i\0s\0p\0l\0a\0y\0]\0\n\0W\0i\0n\0d\0o\0w\0W\0i\0d\0t\0h\0=\0"
                                          "8\0\x30\0\x30\0\n\0",
                                          54);
    // The second text has one control character right after 800, which must neither spoil the
    // number nor raise the warning that 200 of them raise in the test above.
    for (const std::string& text : {std::string("\xEF\xBB\xBF[display]\nWindowWidth=800\n"),
                                    std::string("[display]\r\nWindowWidth=800\x1A\n; caf\xC3\xA9\n"), utf16}) {
        Settings = SettingsRecord{};
        OpenLogFile();
        Load(text);
        EXPECT_EQ(Settings.WindowWidth, 800);
        EXPECT_NE(ReadFile("log.txt").find("Loading config files... done!\n"), std::string::npos)
            << ReadFile("log.txt");
    }
}

// More digits than 32 bits hold: out of range and named, never wrapped to a small size (12800000000
// wraps to 0 in 32 bits, which would pass as "no width").
TEST_F(SettingsTest, IntegersBeyond32BitsAreOutOfRange)
{
#if defined(_WIN32)
    GTEST_SKIP() << "not yet on Windows: the real GetPrivateProfileIntW wraps numbers beyond 32 bits";
#endif
    // 4294967296 is 2 to the 32nd, so it would wrap to 0, which is also WindowX's default.
    // Expecting 2147483647 tells the two apart.
    Load("[display]\nWindowWidth=12800000000\nWindowHeight=-99999999999999999999\nWindowX=4294967296\n");
    EXPECT_EQ(Settings.WindowWidth, 2147483647);
    EXPECT_EQ(Settings.WindowHeight, -2147483647 - 1);
    EXPECT_EQ(Settings.WindowX, 2147483647);
    const std::string log = ReadFile("log.txt");
    // The warning shows the integer after it was held to the 32-bit limit, not the digits in the
    // file, unlike the float warnings, which quote the text as written.
    EXPECT_NE(log.find("WindowWidth=2147483647 is out of range! the device takes 1 to 16384... "), std::string::npos)
        << log;
    EXPECT_NE(log.find("WindowHeight=-2147483648 is out of range!"), std::string::npos) << log;
}

} // namespace
