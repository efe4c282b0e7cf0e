#include "input/bindings.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "app/game_state.h"
#include "unit/input/input_test_support.h"

namespace {

class Bindings : public ::testing::Test {
  protected:
    void SetUp() override { ResetInputDevices(); }
};

// Letter keys use their ASCII codes, so 0x57 is W. This changes only Settings; the keyboard
// records follow once ApplyKeyBindings runs.
void SetDefaultBindings()
{
    Settings.kDevConsole = 0xC0;
    Settings.kSnapshot = 0x7B;
    Settings.kPause = 0x50;
    Settings.kForward = 0x57;
    Settings.kBackward = 0x53;
    Settings.kLeft = 0x41;
    Settings.kRight = 0x44;
    Settings.kSprint = 0xA0;
    Settings.kJump = 0x20;
    Settings.kAction = 0x45;
}

TEST_F(Bindings, DefaultKeysGiveCodesAndNames)
{
    SetDefaultBindings();
    keyboard.kPause.state = Held;
    ApplyKeyBindings();
    const struct {
        InputButton* button;
        std::uint16_t code;
        const char* name;
    } rows[] = {
        {&keyboard.kDevConsole, 0xC0, "OEM3 (~`)"},
        {&keyboard.kSnapshot, 0x7B, "F12"},
        {&keyboard.kPause, 0x50, "P"},
        {&keyboard.kForward, 0x57, "W"},
        {&keyboard.kBackward, 0x53, "S"},
        {&keyboard.kLeft, 0x41, "A"},
        {&keyboard.kRight, 0x44, "D"},
        {&keyboard.kSprint, 0xA0, "Left Shift"},
        {&keyboard.kJump, 0x20, "Space"},
        {&keyboard.kAction, 0x45, "E"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.button->code, row.code) << row.name;
        EXPECT_EQ(row.button->name, row.name);
    }
    EXPECT_EQ(keyboard.kPause.state, Held) << "binding leaves states alone";
}

TEST_F(Bindings, UnusualValues)
{
    SetDefaultBindings();
    Settings.kAction = 0x10045; // above 0xFFFF: answers to the low 16 bits, named "???"
    Settings.kLeft = 0x57;      // the same key as kForward
    Settings.kSnapshot = -1;
    ApplyKeyBindings();
    EXPECT_EQ(keyboard.kAction.code, 0x45);
    EXPECT_EQ(keyboard.kAction.name, "???");
    EXPECT_EQ(keyboard.kLeft.name, "W");
    EXPECT_EQ(keyboard.kSnapshot.code, 0xFFFF);
    EXPECT_EQ(keyboard.kSnapshot.name, "???");

    RAWKEYBOARD w{};
    w.VKey = 0x57;
    w.Message = WM_KEYDOWN;
    OnRawKeyboard(w);
    EXPECT_EQ(keyboard.kForward.state, Pressed);
    EXPECT_EQ(keyboard.kLeft.state, Pressed);
}

TEST_F(Bindings, EndOfFrameAdvance)
{
    // Only Pressed and Released move on. The press time survives until Released turns to Up, where
    // it becomes -1.
    const struct {
        ButtonState from;
        ButtonState to;
        std::int32_t pressTime;
    } rows[] = {
        {Disabled, Disabled, 50}, {Up, Up, 50}, {Pressed, Held, 50}, {Held, Held, 50}, {Released, Up, -1},
    };
    for (const auto& row : rows) {
        keyboard.kJump.state = row.from;
        keyboard.kJump.pressTime = 50;
        mouse.middle.state = row.from;
        mouse.middle.pressTime = 50;
        gamepads[0].rightTriggerButton.state = row.from;
        gamepads[0].rightTriggerButton.pressTime = 50;
        EndKeyboardFrame();
        EndMouseFrame();
        EndGamepadFrame(gamepads[0]);
        // One button from each kind of device, since each has its own end-of-frame function and
        // all three must follow the same rules.
        for (const InputButton* button : {&keyboard.kJump, &mouse.middle, &gamepads[0].rightTriggerButton}) {
            EXPECT_EQ(button->state, row.to) << button->name << " from " << StateName(row.from);
            EXPECT_EQ(button->pressTime, row.pressTime) << button->name;
        }
    }
}

TEST_F(Bindings, PressAndReleaseWithinOneFrame)
{
    RAWKEYBOARD report{};
    report.VKey = 0x20;
    report.Message = WM_KEYDOWN;
    OnRawKeyboard(report);
    report.Message = WM_KEYUP;
    OnRawKeyboard(report);
    EXPECT_EQ(keyboard.space.state, Released) << "down and up in one frame: Released, never Pressed";
    EndInputFrame();
    EXPECT_EQ(keyboard.space.state, Up);

    // Up and down again within one frame: Pressed, with a new press time.
    OnRawKeyboard(RAWKEYBOARD{0, 0, 0, 0x20, WM_KEYDOWN, 0});
    EndInputFrame();
    EXPECT_EQ(keyboard.space.state, Held);
    FrameClock.ticks = 900;
    OnRawKeyboard(RAWKEYBOARD{0, 0, 0, 0x20, WM_KEYUP, 0});
    OnRawKeyboard(RAWKEYBOARD{0, 0, 0, 0x20, WM_KEYDOWN, 0});
    FrameClock = FrameClockRecord{};
    EXPECT_EQ(keyboard.space.state, Pressed);
    EXPECT_EQ(keyboard.space.pressTime, 900);
}

TEST_F(Bindings, MouseDeltasAreTheMotionSinceTheLastFrame)
{
    RAWMOUSE report{};
    report.lLastX = 5;
    report.lLastY = -2;
    OnRawMouse(report);
    report.lLastX = 6;
    report.usButtonFlags = RI_MOUSE_WHEEL;
    report.usButtonData = 120;
    OnRawMouse(report);
    EndMouseFrame();
    EXPECT_EQ(mouse.x.delta, 11.0f);
    EXPECT_EQ(mouse.y.delta, -4.0f);
    EXPECT_EQ(mouse.wheel.delta, 120.0f);
    EXPECT_EQ(mouse.x.previous, mouse.x.value);

    EndMouseFrame(); // a frame without reports
    EXPECT_EQ(mouse.x.delta, 0.0f);
    EXPECT_EQ(mouse.y.delta, 0.0f);
    EXPECT_EQ(mouse.wheel.delta, 0.0f);
}

TEST_F(Bindings, MouseDeltasStayExactWhenTheRunningSumIsLarge)
{
    // After a long turn one way the float sum's spacing exceeds one count: value - previous would
    // give 0 or 2 for a motion of 1.
    mouse.x.value = 16777216.0f; // 2^24
    mouse.x.previous = mouse.x.value;
    for (int frame = 0; frame < 3; ++frame) {
        RAWMOUSE report{};
        report.lLastX = 1;
        OnRawMouse(report);
        EndMouseFrame();
        EXPECT_EQ(mouse.x.delta, 1.0f) << "frame " << frame;
    }
    mouse.y.value = 3.0e9f;
    RAWMOUSE report{};
    report.lLastY = -37;
    OnRawMouse(report);
    EndMouseFrame();
    EXPECT_EQ(mouse.y.delta, -37.0f);
}

TEST_F(Bindings, OnlyConnectedPadsAdvance)
{
    Connect(gamepads[2]);
    gamepads[2].buttonB.state = Pressed;
    gamepads[3].buttonB.state = Pressed; // a disconnected pad whose record was set by hand
    EndInputFrame();
    EXPECT_EQ(gamepads[2].buttonB.state, Held);
    EXPECT_EQ(gamepads[3].buttonB.state, Pressed);
}

} // namespace
