#include <gtest/gtest.h>

#include "console/console_buffer.h"

namespace {

class ConsoleBufferTest : public ::testing::Test {
  protected:
    void SetUp() override { DevConsole = DevConsoleRecord{}; }
};

TEST_F(ConsoleBufferTest, LinesSplitAtLineEndsAndKeepTheirCodes)
{
    AddConsoleText(0, L"Loading shaders...");
    EXPECT_TRUE(DevConsole.lines.empty());
    AddConsoleText(1, L" done!\n");
    ASSERT_EQ(DevConsole.lines.size(), 1u);
    EXPECT_EQ(DevConsole.lines[0], L"&#00Loading shaders...&#01 done!");
    EXPECT_EQ(DevConsole.pendingLine, L"&#01");
    AddConsoleText(3, L"one\ntwo\nthree");
    ASSERT_EQ(DevConsole.lines.size(), 3u);
    // The code &#01 was already pending when level 3 added its own, so both stand before the text.
    EXPECT_EQ(DevConsole.lines[1], L"&#01&#03one");
    EXPECT_EQ(DevConsole.lines[2], L"&#03two");
    EXPECT_EQ(DevConsole.pendingLine, L"&#03three");
}

TEST_F(ConsoleBufferTest, LevelsAboveFiveHaveNoCode)
{
    AddConsoleText(5, L"grey\n");
    AddConsoleText(7, L"plain\n");
    AddConsoleText(255, L"plain too\n");
    EXPECT_EQ(DevConsole.lines[0], L"&#05grey");
    // Level 7 adds no code, but &#05 was carried over from the grey line; the next line starts
    // without one.
    EXPECT_EQ(DevConsole.lines[1], L"&#05plain");
    EXPECT_EQ(DevConsole.lines[2], L"plain too");
}

TEST_F(ConsoleBufferTest, ScrollFollowsTheNewestLines)
{
    for (int i = 0; i < 20; ++i) AddConsoleText(0, L"line\n");
    EXPECT_FLOAT_EQ(DevConsole.scroll, 0.0f);
    for (int i = 0; i < 5; ++i) AddConsoleText(0, L"line\n");
    EXPECT_EQ(DevConsole.lines.size(), 25u);
    // 25 lines less the 20 that fit gives 5.
    EXPECT_FLOAT_EQ(DevConsole.scroll, 5.0f);
}

} // namespace
