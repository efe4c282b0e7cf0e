/*
 * Checks the keyboard, mouse and gamepad records by feeding them hand-built raw input reports and
 * comparing button states, axis sums and return codes. Reports go either straight to OnRawKeyboard
 * and OnRawMouse, or through InputMessage and HandleInputMessage, which look the stored report up
 * by the handle in lParam. The device records, DevConsole and FrameClock are globals shared by the
 * tests, so the fixture resets them before each of its cases. The construction tests build their
 * own devices and need no fixture. Registration, startup and gamepad connection are covered at the
 * end.
 */
#include "input/devices.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"
#include "app/game_state.h"
#include "console/console_buffer.h"
#include "input/bindings.h"
#include "unit/input/input_test_support.h"
#include "platform/rawinput.h"
#include "platform/test_hooks.h"

namespace {

// Fixture for the tests that touch the global devices. A case may leave keys pressed or the
// console open, so SetUp restores a known start instead of relying on the previous case.
class Devices : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ResetInputDevices();
        ResetRawInput();
        DevConsole.open = false;
        DevConsole.input.clear();
        DevConsole.cursor = 0;
        // Any value that differs from the sentinels used in the tests would do; a pressTime of
        // 1234 later proves the stamp came from the frame clock.
        FrameClock.ticks = 1234; // the frame clock presses are stamped with
    }
    void TearDown() override
    {
        FrameClock = FrameClockRecord{};
        ResetRawInput();
        DevConsole.open = false;
    }
};

// The value-initialised report leaves the other fields, such as MakeCode and Flags, at zero, so
// the tests depend on VKey and Message alone.
RAWKEYBOARD Key(USHORT vkey, UINT message)
{
    RAWKEYBOARD report{};
    report.VKey = vkey;
    report.Message = message;
    return report;
}

// Movement and wheel data start at zero; callers that need them fill them in afterwards.
RAWMOUSE MouseButtons(USHORT flags)
{
    RAWMOUSE report{};
    report.usButtonFlags = flags;
    return report;
}

// Stores the report first and passes the returned handle in lParam, as Windows does for WM_INPUT.
// The message holds only the handle, so the report has to be still in the store when the message
// is handled.
MSG InputMessage(const RAWINPUT& report)
{
    MSG msg{};
    msg.message = WM_INPUT;
    msg.lParam = reinterpret_cast<LPARAM>(StoreRawInputReport(report));
    return msg;
}

// The positions in buttons are part of the contract: six records with fixed keys come first, then
// fourteen that start with code 0 and no name until a binding fills them.
TEST(DeviceConstruction, KeyboardHasTwentyRecordsInOrder)
{
    KeyboardDevice fresh;
    ASSERT_EQ(fresh.buttons.size(), 20u);
    const struct {
        std::uint16_t code;
        const char* name;
    } fixed[] = {{0x0D, "Enter"},     {0x1B, "Esc"},      {0xA0, "Left Shift"},
                 {0xA2, "Left Ctrl"}, {0xA4, "Left Alt"}, {0x20, "Space"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fresh.buttons[i]->code, fixed[i].code);
        EXPECT_EQ(fresh.buttons[i]->name, fixed[i].name);
    }
    // Comparing addresses shows that the list points at the device's own members. A list of copies
    // could hold equal codes and still miss state changes made through the members.
    EXPECT_EQ(fresh.buttons[1], &fresh.esc);
    EXPECT_EQ(fresh.buttons[10], &fresh.kDevConsole);
    EXPECT_EQ(fresh.buttons[12], &fresh.kPause);
    EXPECT_EQ(fresh.buttons[19], &fresh.kAction);
    for (int i = 6; i < 20; ++i) {
        EXPECT_EQ(fresh.buttons[i]->code, 0) << i;
        EXPECT_TRUE(fresh.buttons[i]->name.empty()) << i;
    }
    for (InputButton* button : fresh.buttons) {
        EXPECT_EQ(button->state, Up);
        EXPECT_EQ(button->deviceKind, Keyboard);
    }
}

// Mouse records carry two codes: code is the button-up flag and downCode the button-down flag.
// Gamepad records start Disabled, unlike keyboard and mouse records, because a pad begins
// unconnected.
TEST(DeviceConstruction, MouseAndPads)
{
    MouseDevice freshMouse;
    ASSERT_EQ(freshMouse.buttons.size(), 3u);
    EXPECT_EQ(freshMouse.buttons[0]->name, "Left Mouse Button");
    EXPECT_EQ(freshMouse.buttons[1]->name, "Middle Mouse Button");
    EXPECT_EQ(freshMouse.buttons[2]->name, "Right Mouse Button");
    EXPECT_EQ(freshMouse.middle.code, RI_MOUSE_MIDDLE_BUTTON_UP);
    EXPECT_EQ(freshMouse.middle.downCode, RI_MOUSE_MIDDLE_BUTTON_DOWN);
    EXPECT_EQ(freshMouse.right.code, RI_MOUSE_RIGHT_BUTTON_UP);
    EXPECT_EQ(freshMouse.right.downCode, RI_MOUSE_RIGHT_BUTTON_DOWN);
    for (InputButton* button : freshMouse.buttons) {
        EXPECT_EQ(button->state, Up);
        EXPECT_EQ(button->deviceKind, Mouse);
    }

    GamepadDevice pad(2);
    EXPECT_EQ(pad.index, 2);
    EXPECT_FALSE(pad.connected);
    ASSERT_EQ(pad.buttons.size(), 16u);
    EXPECT_EQ(pad.buttons[0]->name, "Left Trigger/L2");
    EXPECT_EQ(pad.buttons[1]->name, "Right Trigger/R2");
    EXPECT_EQ(pad.buttons[6]->name, "A/Cross");
    EXPECT_EQ(pad.buttons[6]->code, 0x1000);
    EXPECT_EQ(pad.buttons[15]->name, "Back/Select");
    EXPECT_EQ(pad.buttons[15]->code, 0x0020);
    for (InputButton* button : pad.buttons) {
        EXPECT_EQ(button->state, Disabled);
        EXPECT_EQ(button->deviceKind, Gamepad);
    }
}

// One row of the keyboard table: a record in state from receives message and must end in to.
// stamped tells whether the press time is expected to change.
struct Transition {
    ButtonState from;
    UINT message;
    ButtonState to;
    bool stamped;
};

// A repeated key-down while Pressed stamps the time again, but one that arrives while Held changes
// nothing, so auto-repeat cannot turn a held key into a new press. Disabled ignores every message
// listed. A plain key-up releases even an Up record, whereas a system key-up needs an earlier
// press.
TEST_F(Devices, KeyboardPressAndReleaseRules)
{
    const Transition rows[] = {
        {Disabled, WM_KEYDOWN, Disabled, false},
        {Up, WM_KEYDOWN, Pressed, true},
        {Pressed, WM_KEYDOWN, Pressed, true},
        {Held, WM_KEYDOWN, Held, false},
        {Released, WM_KEYDOWN, Pressed, true},
        {Disabled, WM_KEYUP, Disabled, false},
        {Up, WM_KEYUP, Released, false},
        {Pressed, WM_KEYUP, Released, false},
        {Held, WM_KEYUP, Released, false},
        {Released, WM_KEYUP, Released, false},
        {Up, WM_SYSKEYDOWN, Up, false},
        {Held, WM_SYSKEYDOWN, Held, false},
        {Held, WM_SYSKEYUP, Released, false},
        {Pressed, WM_SYSKEYUP, Released, false},
        {Released, WM_SYSKEYUP, Released, false},
        {Disabled, WM_SYSKEYUP, Disabled, false},
        // A key that was never seen going down (it went down with Alt held) is not pressed by its release.
        {Up, WM_SYSKEYUP, Up, false},
        {Up, WM_CHAR, Up, false},
    };
    for (const Transition& row : rows) {
        keyboard.enter.state = row.from;
        // The sentinel -5 can't be confused with the clock's 1234, so an untouched time and a
        // fresh stamp are told apart in each row.
        keyboard.enter.pressTime = -5;
        OnRawKeyboard(Key(0x0D, row.message));
        EXPECT_EQ(keyboard.enter.state, row.to) << StateName(row.from) << " + message 0x" << std::hex << row.message;
        EXPECT_EQ(keyboard.enter.pressTime, row.stamped ? 1234 : -5) << StateName(row.from);
    }
}

// While Alt is down, Windows reports other keys with system messages. W goes down normally,
// becomes Held, and its release then arrives as WM_SYSKEYUP; if that message were ignored, W would
// stay Held after the finger had left it.
TEST_F(Devices, KeyReleasedWhileAltIsHeldIsReleased)
{
    const std::uint16_t bound = keyboard.kForward.code;
    keyboard.kForward.code = 'W';
    OnRawKeyboard(Key('W', WM_KEYDOWN));
    keyboard.kForward.state = Held; // the frame ended
    OnRawKeyboard(Key(0xA4, WM_SYSKEYDOWN));
    OnRawKeyboard(Key('W', WM_SYSKEYUP));
    EXPECT_EQ(keyboard.kForward.state, Released);
    EXPECT_EQ(keyboard.leftAlt.state, Up); // Alt itself went down as a system key
    // Alt's record is still Up here, yet the plain key-up moves it to Released, matching the Up
    // row of the transition table.
    OnRawKeyboard(Key(0xA4, WM_KEYUP));
    EXPECT_EQ(keyboard.kForward.state, Released);
    EXPECT_EQ(keyboard.leftAlt.state, Released);
    keyboard.kForward.code = bound;
}

// One report can change several records: code 0x20 presses both the fixed Space record and the
// jump binding. A generic 0x10 report reaches the 0x10 binding but not the record for 0xA0.
TEST_F(Devices, KeyReportsMatchEveryRecordWithTheExactCode)
{
    keyboard.kJump.code = 0x20;   // the default jump key, also the fixed "Space" record
    keyboard.kSprint.code = 0x10; // a generic Shift binding
    OnRawKeyboard(Key(0x20, WM_KEYDOWN));
    EXPECT_EQ(keyboard.space.state, Pressed);
    EXPECT_EQ(keyboard.kJump.state, Pressed);

    OnRawKeyboard(Key(0x10, WM_KEYDOWN));
    EXPECT_EQ(keyboard.leftShift.state, Up) << "0xA0 answers only to 0xA0";
    EXPECT_EQ(keyboard.kSprint.state, Pressed);

    OnRawKeyboard(Key(0xA0, WM_KEYDOWN));
    EXPECT_EQ(keyboard.leftShift.state, Pressed);
    // Code 0 records (spares) never match a real key.
    for (const InputButton& spare : keyboard.spare) {
        EXPECT_EQ(spare.state, Up);
    }
}

// Matching works in one direction only. A binding to generic Shift (0x10), Ctrl (0x11) or Alt
// (0x12) accepts the sided codes, such as 0xA1 for 0x10, but a binding to 0xA0 accepts neither
// 0xA1 nor the generic 0x10.
TEST_F(Devices, GenericModifierBindingsArePressedByEitherSide)
{
    const std::uint16_t bound = keyboard.kSprint.code;
    const struct {
        std::uint16_t binding, key;
        ButtonState sprint;
    } rows[] = {{0x10, 0xA0, Pressed}, {0x10, 0xA1, Pressed}, {0x11, 0xA3, Pressed}, {0x12, 0xA5, Pressed},
                {0xA0, 0xA1, Up},      {0xA0, 0x10, Up},      {0x11, 0xA0, Up}};
    for (const auto& row : rows) {
        keyboard.kSprint.code = row.binding;
        // The release at the end of the previous row may have left this record Released, so it is
        // put back to Up; the rows that expect no match would fail otherwise.
        keyboard.kSprint.state = Up;
        OnRawKeyboard(Key(row.key, WM_KEYDOWN));
        EXPECT_EQ(keyboard.kSprint.state, row.sprint) << std::hex << row.binding << " by " << row.key;
        OnRawKeyboard(Key(row.key, WM_KEYUP));
    }
    keyboard.kSprint.code = bound;
}

// The rules mirror the keyboard's, but a report carries a set of flags instead of one message, so
// several changes can arrive together. When down and up are both set for the left button, the down
// flag decides.
TEST_F(Devices, MousePressAndReleaseRules)
{
    const struct {
        ButtonState from;
        USHORT flags;
        ButtonState to;
    } rows[] = {
        {Up, RI_MOUSE_LEFT_BUTTON_DOWN, Pressed},
        {Held, RI_MOUSE_LEFT_BUTTON_DOWN, Held},
        {Released, RI_MOUSE_LEFT_BUTTON_DOWN, Pressed},
        {Disabled, RI_MOUSE_LEFT_BUTTON_DOWN, Disabled},
        {Up, RI_MOUSE_LEFT_BUTTON_UP, Released},
        {Held, RI_MOUSE_LEFT_BUTTON_UP, Released},
        {Disabled, RI_MOUSE_LEFT_BUTTON_UP, Disabled},
        // Press and release flag in one report: a press.
        {Up, RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_LEFT_BUTTON_UP, Pressed},
        // Other buttons' flags leave the record alone.
        {Up, RI_MOUSE_RIGHT_BUTTON_DOWN | RI_MOUSE_BUTTON_4_DOWN, Up},
        {Held, RI_MOUSE_MIDDLE_BUTTON_UP | RI_MOUSE_BUTTON_5_UP, Held},
    };
    for (const auto& row : rows) {
        mouse.left.state = row.from;
        OnRawMouse(MouseButtons(row.flags));
        EXPECT_EQ(mouse.left.state, row.to) << StateName(row.from) << " + flags 0x" << std::hex << row.flags;
    }
}

// The report carries movement alongside flags that have no record. The movement must still count,
// while the 240 in usButtonData must not reach the vertical wheel, since it belongs to
// RI_MOUSE_HWHEEL.
TEST_F(Devices, MouseButtonsFourAndFiveAndHorizontalWheelOnlyMove)
{
    RAWMOUSE report = MouseButtons(RI_MOUSE_BUTTON_4_DOWN | RI_MOUSE_BUTTON_5_DOWN | RI_MOUSE_HWHEEL);
    report.usButtonData = 240;
    report.lLastX = 7;
    report.lLastY = -3;
    OnRawMouse(report);
    EXPECT_EQ(mouse.x.value, 7.0f);
    EXPECT_EQ(mouse.y.value, -3.0f);
    EXPECT_EQ(mouse.wheel.value, 0.0f);
    for (InputButton* button : mouse.buttons) {
        EXPECT_EQ(button->state, Up);
    }
}

// usButtonData is unsigned, but the wheel step in it is signed. Here -120 is stored as 65416 and
// has to be read back as -120, so the sum is -120 + 360 = 240; read unsigned, it would be 65776.
TEST_F(Devices, MouseWheelIsSigned)
{
    RAWMOUSE report = MouseButtons(RI_MOUSE_WHEEL);
    report.usButtonData = static_cast<USHORT>(static_cast<std::int16_t>(-120));
    OnRawMouse(report);
    report.usButtonData = static_cast<USHORT>(static_cast<std::int16_t>(360));
    OnRawMouse(report);
    EXPECT_EQ(mouse.wheel.value, 240.0f);
}

TEST_F(Devices, HandleInputMessageReadsReportsThroughTheLayer)
{
    RAWINPUT key{};
    key.header.dwType = RIM_TYPEKEYBOARD;
    key.data.keyboard.VKey = 0x1B;
    key.data.keyboard.Message = WM_KEYDOWN;
    EXPECT_EQ(HandleInputMessage(InputMessage(key)), 0);
    EXPECT_EQ(keyboard.esc.state, Pressed);
    EXPECT_EQ(keyboard.esc.pressTime, 1234);

    RAWINPUT move{};
    move.header.dwType = RIM_TYPEMOUSE;
    move.data.mouse.lLastX = -4;
    move.data.mouse.lLastY = 9;
    move.data.mouse.usButtonFlags = RI_MOUSE_RIGHT_BUTTON_DOWN;
    EXPECT_EQ(HandleInputMessage(InputMessage(move)), 0);
    EXPECT_EQ(mouse.x.value, -4.0f);
    EXPECT_EQ(mouse.y.value, 9.0f);
    EXPECT_EQ(mouse.right.state, Pressed);

    // A type the handler does not know changes nothing.
    RAWINPUT odd = move;
    // The copy still holds lLastX = -4. Handling it as a mouse report would bring x to -8, so the
    // unchanged -4 below proves it was skipped.
    odd.header.dwType = 7;
    EXPECT_EQ(HandleInputMessage(InputMessage(odd)), 0);
    EXPECT_EQ(mouse.x.value, -4.0f);
}

// A null handle and one that was never stored both give the Win32 invalid-handle error as an
// HRESULT, and no axis or button changes.
TEST_F(Devices, UnreadableReportIsDroppedWithTheErrorCode)
{
    MSG msg{};
    msg.message = WM_INPUT;
    msg.lParam = 0;
    EXPECT_EQ(HandleInputMessage(msg), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    msg.lParam = 0x7FFFFFFF;
    EXPECT_EQ(HandleInputMessage(msg), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    EXPECT_EQ(mouse.x.value, 0.0f);
    for (InputButton* button : keyboard.buttons) {
        EXPECT_EQ(button->state, Up);
    }
}

// Storing 65536 further reports pushes the first one out, so its message fails like any unknown
// handle and adds no movement. A newly stored report can still be read, which shows that the store
// keeps working after it has wrapped past old entries.
TEST_F(Devices, OldReportsExpireInsteadOfGrowingWithoutBound)
{
    RAWINPUT move{};
    move.header.dwType = RIM_TYPEMOUSE;
    move.data.mouse.lLastX = 1;
    const MSG first = InputMessage(move);
    for (int i = 0; i < 65536; ++i) {
        StoreRawInputReport(move);
    }
    EXPECT_EQ(HandleInputMessage(first), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    EXPECT_EQ(mouse.x.value, 0.0f);
    EXPECT_EQ(HandleInputMessage(InputMessage(move)), 0);
    EXPECT_EQ(mouse.x.value, 1.0f);
}

// Movement accumulates in value until EndMouseFrame turns the sum into delta: 10000 reports of 3
// and -1 give 30000 and -10000. Float holds whole numbers of this size exactly, so equality is a
// fair test.
TEST_F(Devices, BurstOfTenThousandReportsIsSummed)
{
    RAWINPUT move{};
    move.header.dwType = RIM_TYPEMOUSE;
    move.data.mouse.lLastX = 3;
    move.data.mouse.lLastY = -1;
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(HandleInputMessage(InputMessage(move)), 0);
    }
    EndMouseFrame();
    EXPECT_EQ(mouse.x.delta, 30000.0f);
    EXPECT_EQ(mouse.y.delta, -10000.0f);
}

// WM_KEYDOWN serves console editing, while the button records follow raw reports. With the cursor
// at 2, behind "ab", Backspace removes the b only once the console is open.
TEST_F(Devices, KeyDownsReachTheConsoleOnlyWhileItIsOpen)
{
    DevConsole.input = L"ab";
    DevConsole.cursor = 2;
    MSG backspace{};
    backspace.message = WM_KEYDOWN;
    backspace.wParam = 0x08;

    EXPECT_EQ(HandleInputMessage(backspace), 0);
    EXPECT_EQ(DevConsole.input, L"ab");

    DevConsole.open = true;
    EXPECT_EQ(HandleInputMessage(backspace), 0);
    EXPECT_EQ(DevConsole.input, L"a");
    // Key-downs never touch the button records.
    backspace.wParam = 0x0D;
    DevConsole.open = false;
    HandleInputMessage(backspace);
    EXPECT_EQ(keyboard.enter.state, Up);
}

// The table order is mouse, keyboard, gamepad, joystick (usages 2, 6, 5, 4), all on usage page 1.
// RIDEV_NOLEGACY on the mouse entry stops Windows from also sending ordinary mouse messages for
// it.
TEST_F(Devices, RegisterRawInputRegistersFourClassesAndLogs)
{
    const std::size_t before = DevConsole.lines.size();
    EXPECT_EQ(RegisterRawInput(), 0);
    EXPECT_TRUE(RawInputRegistered(HID_USAGE_GENERIC_MOUSE));
    EXPECT_TRUE(RawInputRegistered(HID_USAGE_GENERIC_KEYBOARD));
    EXPECT_TRUE(RawInputRegistered(HID_USAGE_GENERIC_GAMEPAD));
    EXPECT_TRUE(RawInputRegistered(HID_USAGE_GENERIC_JOYSTICK));
    EXPECT_EQ(rawInputDevices[0].usUsage, 2);
    EXPECT_EQ(rawInputDevices[0].dwFlags, RIDEV_NOLEGACY);
    EXPECT_EQ(rawInputDevices[1].usUsage, 6);
    EXPECT_EQ(rawInputDevices[2].usUsage, 5);
    EXPECT_EQ(rawInputDevices[3].usUsage, 4);
    for (const RAWINPUTDEVICE& device : rawInputDevices) {
        EXPECT_EQ(device.usUsagePage, 1);
    }
    // Requiring a new line first keeps back() from matching text that an earlier test logged.
    ASSERT_GT(DevConsole.lines.size(), before);
    const std::wstring& line = DevConsole.lines.back();
    EXPECT_NE(line.find(L"Initializing RID objects..."), std::wstring::npos);
    EXPECT_NE(line.find(L" done!"), std::wstring::npos);
    // No pad is plugged in here: all four stay disconnected.
    for (const GamepadDevice& pad : gamepads) {
        EXPECT_FALSE(pad.connected);
    }
}

// InitializeInput registers the devices before it loads the bindings, and returns early on an
// error. Access denied is Win32 error 5, which becomes 0x80070005; the cast is needed because that
// value is negative as a 32-bit result.
TEST_F(Devices, RegistrationFailureStopsTheStageBeforeTheBindings)
{
    Settings.kForward = 0x57;
    keyboard.kForward.code = 0;
    keyboard.kForward.name.clear();
    SetRawInputRegistrationFailure(ERROR_ACCESS_DENIED);
    EXPECT_EQ(InitializeInput(), static_cast<std::int32_t>(0x80070005));
    EXPECT_EQ(keyboard.kForward.code, 0);
    EXPECT_FALSE(RawInputRegistered(HID_USAGE_GENERIC_KEYBOARD));
    // The error text may sit in a finished line or in the one still being written, so the last
    // line and the pending text are joined before the search.
    std::wstring text = DevConsole.pendingLine;
    if (!DevConsole.lines.empty()) {
        text = DevConsole.lines.back() + text;
    }
    EXPECT_NE(text.find(L"ERROR: 0x80070005"), std::wstring::npos);
    EXPECT_EQ(text.find(L" done!"), std::wstring::npos);

    // With the forced error cleared, the same call succeeds and carries 0x57 from Settings into
    // the record, along with its name W. A failed start therefore doesn't prevent a later one.
    SetRawInputRegistrationFailure(0);
    EXPECT_EQ(InitializeInput(), 0);
    EXPECT_EQ(keyboard.kForward.code, 0x57);
    EXPECT_EQ(keyboard.kForward.name, "W");
}

// Connecting and disconnecting change only the connected flag and the button states. The axis
// value 0.5 and the press time 77 are set beforehand to show that neither step clears them.
TEST_F(Devices, ConnectAndDisconnect)
{
    GamepadDevice& pad = gamepads[1];
    pad.leftX.value = 0.5f;
    pad.buttonA.pressTime = 77;
    Connect(pad);
    EXPECT_TRUE(pad.connected);
    for (InputButton* button : pad.buttons) {
        EXPECT_EQ(button->state, Up);
    }
    // Held differs from the Up that a first Connect assigns, so a repeated Connect that reset the
    // buttons would be noticed.
    pad.buttonA.state = Held;
    Connect(pad); // already connected: nothing changes
    EXPECT_EQ(pad.buttonA.state, Held);
    Disconnect(pad);
    EXPECT_FALSE(pad.connected);
    for (InputButton* button : pad.buttons) {
        EXPECT_EQ(button->state, Disabled);
    }
    EXPECT_EQ(pad.leftX.value, 0.5f);
    EXPECT_EQ(pad.buttonA.pressTime, 77);
}

} // namespace
