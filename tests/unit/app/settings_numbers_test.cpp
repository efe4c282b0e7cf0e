// Settings as people write them, on both platforms (this file runs under Wine too): decimal commas,
// and a file saved as UTF-16 big-endian, whose warning must say what this platform's reader does.
#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"
#include "diagnostics/log.h"
#include "platform/system.h"
#include "platform/win32.h"
#include "test_support.h"

namespace {

class SettingsNumbers : public ::testing::Test {
  protected:
    void SetUp() override { Settings = SettingsRecord{}; }
    std::string Load(const std::string& bytes)
    {
        WriteFile("config.ini", bytes);
        // A profile reader may keep the previous test's file.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, L"./config.ini");
        OpenLogFile();
        LoadConfiguration();
        CloseLogFile();
        return ReadFile("log.txt");
    }
    ScopedWorkDir dir;
};

TEST_F(SettingsNumbers, DecimalCommaIsADecimalPoint)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"0,8", 0.8f},
        {"0.8", 0.8f},
        {"-1,25", -1.25f},
        {",5", 0.5f},
        {"2", 2.0f},
        // Not one decimal comma: read as far as the number goes, as before.
        {"1,2,3", 1.0f},
        {"1.5,2", 1.5f},
        {"abc", 0.0f},
    };
    for (const auto& c : cases) {
        const std::string log = Load(std::string("[controls]\nmSensibility=") + c.text + "\nxSensibility=" + c.text +
                                     "\n[display]\nRenderDistance1=" + c.text + "\n");
        EXPECT_FLOAT_EQ(Settings.mSensibility, c.value) << c.text;
        EXPECT_FLOAT_EQ(Settings.xSensibility, c.value) << c.text;
        EXPECT_FLOAT_EQ(Settings.RenderDistance1, c.value) << c.text;
        EXPECT_NE(log.find("Loading config files... done!"), std::string::npos) << c.text << ": " << log;
    }
    // Out of range stays out of range with a comma.
    const std::string log = Load("[controls]\nmSensibility=1000,5\n");
    EXPECT_FLOAT_EQ(Settings.mSensibility, 0.5f);
    EXPECT_NE(log.find("mSensibility=1000,5 is out of range"), std::string::npos) << log;
}

TEST_F(SettingsNumbers, BigEndianWarningSaysWhatThisPlatformDoes)
{
    const std::string text = "[controls]\r\nmSensibility=0.25\r\n";
    std::string bytes = "\xFE\xFF";
    for (char c : text) {
        bytes += '\0';
        bytes += c;
    }
    const std::string log = Load(bytes);
    if (ProfileReadsUtf16BigEndian()) {
        EXPECT_FLOAT_EQ(Settings.mSensibility, 0.25f);
        EXPECT_NE(log.find("config.ini is UTF-16 big-endian text! its settings are read"), std::string::npos) << log;
        EXPECT_EQ(log.find("cannot be read"), std::string::npos) << log;
    } else {
        EXPECT_FLOAT_EQ(Settings.mSensibility, 0.5f);
        EXPECT_NE(log.find("config.ini cannot be read as text (it is UTF-16 big-endian text, not UTF-8 or UTF-16 "
                           "little-endian)! missing settings take their defaults"),
                  std::string::npos)
            << log;
    }
}

} // namespace
