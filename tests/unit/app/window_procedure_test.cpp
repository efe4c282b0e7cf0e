#include <gtest/gtest.h>

#include "app/window.h"
#include "console/console_buffer.h"
#include "world/entity.h"

namespace {

class WindowProcedureTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        DebugToggles = DebugTogglesRecord{};
        DevConsole = DevConsoleRecord{};
        selectedEntityIndex = 0;
        saved = entities;
        // The tests read only the index, so null entries suffice; five of them make 4 the last
        // index.
        entities.assign(5, nullptr);
    }
    void TearDown() override { entities = saved; }
    void Key(WPARAM key) { WindowProcedure(nullptr, WM_KEYDOWN, key, 0); }
    std::vector<Entity*> saved;
};

TEST_F(WindowProcedureTest, F7CyclesThePanelMode)
{
    Key(0x76);
    EXPECT_EQ(DebugToggles.panelMode, 1);
    Key(0x76);
    EXPECT_EQ(DebugToggles.panelMode, 0);
    Key(0x76);
    EXPECT_EQ(DebugToggles.panelMode, 1);
}

TEST_F(WindowProcedureTest, F6AndF8Toggle)
{
    Key(0x75);
    Key(0x77);
    EXPECT_TRUE(DebugToggles.showPanel);
    EXPECT_TRUE(DebugToggles.showPhysics);
    Key(0x75);
    EXPECT_FALSE(DebugToggles.showPanel);
}

TEST_F(WindowProcedureTest, CommaAndPeriodWrapOverTheEntityList)
{
    Key(0xBC);
    EXPECT_EQ(selectedEntityIndex, 4);
    Key(0xBE);
    EXPECT_EQ(selectedEntityIndex, 0);
    selectedEntityIndex = 4;
    Key(0xBE);
    EXPECT_EQ(selectedEntityIndex, 0);
}

TEST_F(WindowProcedureTest, CommaAndPeriodStepOneWithinTheEntityList)
{
    selectedEntityIndex = 2;
    Key(0xBE);
    EXPECT_EQ(selectedEntityIndex, 3);
    Key(0xBC);
    Key(0xBC);
    EXPECT_EQ(selectedEntityIndex, 1);
    Key(0xBE);
    EXPECT_EQ(selectedEntityIndex, 2);
}

TEST_F(WindowProcedureTest, KeysDoNothingWhileTheConsoleIsOpen)
{
    DevConsole.open = true;
    // One press each of F6, F7 and F8 would leave its toggle flipped if the open console let it
    // through.
    for (WPARAM key : {0x75u, 0x76u, 0x77u, 0xBCu, 0xBEu, 0x52u}) Key(key);
    EXPECT_FALSE(DebugToggles.showPanel);
    EXPECT_EQ(DebugToggles.panelMode, 0);
    EXPECT_FALSE(DebugToggles.showPhysics);
    EXPECT_EQ(selectedEntityIndex, 0);
}

TEST_F(WindowProcedureTest, DestroyPostsTheQuitMessage)
{
    EXPECT_EQ(WindowProcedure(nullptr, WM_DESTROY, 0, 0), 0);
    MSG msg{};
    bool sawQuit = false;
    // PM_REMOVE takes the quit message off the thread's queue, so it cannot turn up in a later
    // test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) sawQuit = true;
    EXPECT_TRUE(sawQuit);
    EXPECT_EQ(msg.wParam, 0u);
}

} // namespace
