/*
 * Turns raw input reports and gamepad polls into button states and axis sums. The constructors
 * fill the button records and list them in their device's buttons vector, which the rest of the
 * code walks. HandleInputMessage reads a report and hands it to OnRawKeyboard or OnRawMouse, while
 * a HID report makes it poll all four pads. Press and Release only enter the Pressed and Released
 * states; the end-of-frame step moves them on to Held and Up. InitializeInput registers the
 * devices first and binds the action keys after that.
 */
#include "input/devices.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/game_state.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "console/console_input.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "input/bindings.h"
#include "input/key_names.h"
#include "platform/keyboard/key_positions.h"
#include "platform/journal/journal.h"

namespace {

void Build(InputButton& button, std::vector<InputButton*>& list, DeviceKind kind, std::string name, std::uint16_t code,
           std::uint16_t downCode = 0)
{
    button.state = Up;
    button.name = std::move(name);
    button.code = code;
    button.downCode = downCode;
    button.deviceKind = kind;
    // The list keeps the record's address, so a record must stay where it was built. The device
    // types delete copying for the same reason: a copied list would still point into the source
    // object.
    list.push_back(&button);
}

void BuildKey(InputButton& button, std::vector<InputButton*>& list, std::uint16_t code)
{
    Build(button, list, Keyboard, code == 0 ? std::string() : KeyName(code), code);
}

// The frame clock as last read through the journal: a replay stamps its presses as the recording did.
std::int32_t Now()
{
    return static_cast<std::int32_t>(FrameClock.ticks);
}

void Press(InputButton& button)
{
    // Windows repeats the key-down message while a key stays down. Ignoring it once the button is
    // Held keeps the button from becoming Pressed again and preserves the time of the press. A
    // Disabled button, as on an absent pad, cannot be pressed at all.
    if (button.state == Disabled || button.state == Held) {
        return;
    }
    button.state = Pressed;
    button.pressTime = Now();
}

// Keyboard and mouse: told of every release.
void Release(InputButton& button)
{
    if (button.state != Disabled) {
        button.state = Released;
    }
}

// Pads are polled, so an idle button must stay Up instead of being released again and again.
void ReleasePadButton(InputButton& button)
{
    if (button.state != Disabled && button.state != Up) {
        button.state = Released;
    }
}

void AddToAxis(InputAxis& axis, float amount)
{
    axis.value += amount;
    axis.pending += amount;
}

// Runs at each poll and not at the end of the frame. As pending is emptied every time, delta holds
// just what the latest poll added, which is the stick's current deflection after the dead zone,
// and 0 for a centred stick.
void ComputePadDelta(InputAxis& axis)
{
    axis.delta = static_cast<float>(axis.pending);
    axis.pending = 0.0;
    axis.previous = axis.value;
}

void ApplyStick(InputAxis& axisX, InputAxis& axisY, float x, float y)
{
    float magnitude = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    // A stick pushed into a corner can measure more than 1; the clamp keeps the factor s from
    // exceeding 1.
    if (magnitude > 1.0f) {
        magnitude = 1.0f;
    }
    if (magnitude > 0.25f) {
        // s rises from 0 at the edge of the dead zone to 1 at full deflection, so there is no jump
        // at 0.25. It multiplies the components themselves: x = 0.625 with y = 0 gives s = 0.375 /
        // 0.75 = 0.5 and adds 0.3125 to the axis.
        const float s = (magnitude - 0.25f) / 0.75f;
        AddToAxis(axisX, s * x);
        AddToAxis(axisY, s * y);
    }
}

} // namespace

MouseDevice::MouseDevice()
{
    Build(left, buttons, Mouse, "Left Mouse Button", RI_MOUSE_LEFT_BUTTON_UP, RI_MOUSE_LEFT_BUTTON_DOWN);
    Build(middle, buttons, Mouse, "Middle Mouse Button", RI_MOUSE_MIDDLE_BUTTON_UP, RI_MOUSE_MIDDLE_BUTTON_DOWN);
    Build(right, buttons, Mouse, "Right Mouse Button", RI_MOUSE_RIGHT_BUTTON_UP, RI_MOUSE_RIGHT_BUTTON_DOWN);
}

KeyboardDevice::KeyboardDevice()
{
    BuildKey(enter, buttons, 0x0D);
    BuildKey(esc, buttons, 0x1B);
    BuildKey(leftShift, buttons, 0xA0);
    BuildKey(leftCtrl, buttons, 0xA2);
    BuildKey(leftAlt, buttons, 0xA4);
    BuildKey(space, buttons, 0x20);
    for (InputButton& button : spare) {
        BuildKey(button, buttons, 0);
    }
    for (InputButton* action :
         {&kDevConsole, &kSnapshot, &kPause, &kForward, &kBackward, &kLeft, &kRight, &kSprint, &kJump, &kAction}) {
        BuildKey(*action, buttons, 0);
    }
}

GamepadDevice::GamepadDevice(std::uint8_t padIndex) : index(padIndex)
{
    Build(leftTriggerButton, buttons, Gamepad, "Left Trigger/L2", 0);
    Build(rightTriggerButton, buttons, Gamepad, "Right Trigger/R2", 0);
    Build(leftBumper, buttons, Gamepad, "Left Bumper/L1", XINPUT_GAMEPAD_LEFT_SHOULDER);
    Build(rightBumper, buttons, Gamepad, "Right Bumper/R1", XINPUT_GAMEPAD_RIGHT_SHOULDER);
    Build(leftStick, buttons, Gamepad, "Left Stick/L3", XINPUT_GAMEPAD_LEFT_THUMB);
    Build(rightStick, buttons, Gamepad, "Right Stick/R3", XINPUT_GAMEPAD_RIGHT_THUMB);
    Build(buttonA, buttons, Gamepad, "A/Cross", XINPUT_GAMEPAD_A);
    Build(buttonB, buttons, Gamepad, "B/Circle", XINPUT_GAMEPAD_B);
    Build(buttonX, buttons, Gamepad, "X/Square", XINPUT_GAMEPAD_X);
    Build(buttonY, buttons, Gamepad, "Y/Triangle", XINPUT_GAMEPAD_Y);
    Build(dpadUp, buttons, Gamepad, "D-Pad Up", XINPUT_GAMEPAD_DPAD_UP);
    Build(dpadDown, buttons, Gamepad, "D-Pad Down", XINPUT_GAMEPAD_DPAD_DOWN);
    Build(dpadLeft, buttons, Gamepad, "D-Pad Left", XINPUT_GAMEPAD_DPAD_LEFT);
    Build(dpadRight, buttons, Gamepad, "D-Pad Right", XINPUT_GAMEPAD_DPAD_RIGHT);
    Build(start, buttons, Gamepad, "Start", XINPUT_GAMEPAD_START);
    Build(back, buttons, Gamepad, "Back/Select", XINPUT_GAMEPAD_BACK);
    // Disconnect returns at once for a pad that is not connected, so the flag is raised first. The
    // call then turns the buttons, just built as Up, to Disabled.
    connected = true;
    Disconnect(*this);
}

MouseDevice mouse;
KeyboardDevice keyboard;
// Each element is constructed directly in its array slot, so the addresses its constructor put in
// the buttons list remain valid.
GamepadDevice gamepads[4] = {GamepadDevice(0), GamepadDevice(1), GamepadDevice(2), GamepadDevice(3)};

RAWINPUTDEVICE rawInputDevices[4] = {};

std::int32_t InitializeInput()
{
    const std::int32_t result = RegisterRawInput();
    // When registration fails the bindings are not applied, and the action records keep the code
    // they had.
    if (result < 0) {
        return result;
    }
    ApplyKeyBindings();
    return 0;
}

std::int32_t RegisterRawInput()
{
    WriteLog(L"Initializing RID objects...", 0, true);
    // RIDEV_NOLEGACY stops the ordinary mouse messages. The keyboard is registered without it
    // because HandleInputMessage still needs WM_KEYDOWN for console typing. mainWindow must be set
    // by now, since its value is copied into the entries.
    rawInputDevices[0] = {HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_MOUSE, RIDEV_NOLEGACY, mainWindow};
    rawInputDevices[1] = {HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_KEYBOARD, 0, mainWindow};
    rawInputDevices[2] = {HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_GAMEPAD, 0, mainWindow};
    rawInputDevices[3] = {HID_USAGE_PAGE_GENERIC, HID_USAGE_GENERIC_JOYSTICK, 0, mainWindow};
    if (!RegisterRawInputDevices(rawInputDevices, 4, sizeof(RAWINPUTDEVICE))) {
        HRESULT result = HRESULT_FROM_WIN32(GetLastError());
        if (result >= 0) {
            result = E_FAIL; // a failure must never read as success
        }
        LogErrorCode(result);
        return result;
    }
    for (std::uint8_t i = 0; i < 4; ++i) {
        GamepadDevice& pad = gamepads[i];
        // Starting from the disconnected state makes Connect do its full work for a pad that
        // answers, so its buttons go from Disabled to Up. A silent pad stays Disabled.
        Disconnect(pad);
        pad.index = i;
        XINPUT_STATE probe = {};
        if (JournalXInputGetState(i, &probe) == ERROR_SUCCESS) {
            Connect(pad);
        }
    }
    WriteLog(L" done!\n", 1, false);
    return 0;
}

std::int32_t HandleInputMessage(MSG msg)
{
    // Key-downs end here whether or not the console is open; the game's own key states come from
    // the raw reports. Whatever passes this test has its lParam taken as a raw input handle, so
    // apart from WM_KEYDOWN only WM_INPUT may be handed in.
    if (msg.message == WM_KEYDOWN) {
        if (DevConsole.open) {
            HandleConsoleKey(msg);
        }
        return 0;
    }
    const auto handle = reinterpret_cast<HRAWINPUT>(msg.lParam);
    UINT size = 0;
    // With no buffer this call asks only for the size; the second call below fetches the data.
    JournalGetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER));
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size == 0 ? 1 : size]);
    // If memory runs out the report is dropped and 0 is returned, so the caller sees no error.
    if (!buffer) {
        return 0;
    }
    if (JournalGetRawInputData(handle, RID_INPUT, buffer.get(), &size, sizeof(RAWINPUTHEADER)) != size || size == 0) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // The report is read by copying, and only as far as its size reaches.
    RAWINPUTHEADER header;
    if (size < sizeof header) {
        return 0;
    }
    std::memcpy(&header, buffer.get(), sizeof header);
    const BYTE* data = buffer.get() + sizeof header;
    const UINT dataSize = size - static_cast<UINT>(sizeof header);
    switch (header.dwType) {
    case RIM_TYPEKEYBOARD:
        // A report too short for its structure is skipped, and the function still returns 0.
        if (dataSize >= sizeof(RAWKEYBOARD)) {
            RAWKEYBOARD report;
            std::memcpy(&report, data, sizeof report);
            OnRawKeyboard(report);
        }
        break;
    case RIM_TYPEMOUSE:
        if (dataSize >= sizeof(RAWMOUSE)) {
            RAWMOUSE report;
            std::memcpy(&report, data, sizeof report);
            OnRawMouse(report);
        }
        break;
    case RIM_TYPEHID:
        // The report's contents do not matter: any pad event means the pads are read again.
        for (GamepadDevice& pad : gamepads) {
            PollGamepad(pad);
        }
        break;
    default:
        break;
    }
    return 0;
}

void OnRawKeyboard(RAWKEYBOARD report)
{
    // The loop does not stop at the first match, so a key bound to two actions drives both.
    for (InputButton* button : keyboard.buttons) {
        // A binding to the generic Shift, Ctrl or Alt code is pressed by either side.
        if (!BindingMatchesKey(button->code, report.VKey)) {
            continue;
        }
        if (report.Message == WM_KEYDOWN) {
            Press(*button);
        } else if (report.Message == WM_KEYUP ||
                   (report.Message == WM_SYSKEYUP && (button->state == Pressed || button->state == Held))) {
            // A key let go while Alt is held is up all the same. Only a key that is down is released:
            // one that went down with Alt was never pressed, and its release must not act as one.
            Release(*button);
        }
    }
}

void OnRawMouse(RAWMOUSE report)
{
    AddToAxis(mouse.x, static_cast<float>(report.lLastX));
    AddToAxis(mouse.y, static_cast<float>(report.lLastY));
    if ((report.usButtonFlags & RI_MOUSE_WHEEL) != 0) {
        // The wheel amount is signed but arrives in an unsigned field. The cast to 16 signed bits
        // turns 0xFF88 into -120; without it the axis would gain 65416.
        AddToAxis(mouse.wheel, static_cast<float>(static_cast<std::int16_t>(report.usButtonData)));
    }
    // One report can carry flags for several buttons, so every button is tested against it.
    for (InputButton* button : mouse.buttons) {
        if ((report.usButtonFlags & button->downCode) != 0) {
            Press(*button);
        } else if ((report.usButtonFlags & button->code) != 0) {
            Release(*button);
        }
    }
}

void PollGamepad(GamepadDevice& pad)
{
    pad.rawState = {};
    // This must come before the buttons are read: Press ignores Disabled buttons, and only Connect
    // makes them Up again.
    if (JournalXInputGetState(pad.index, &pad.rawState) == ERROR_SUCCESS) {
        Connect(pad);
    } else {
        Disconnect(pad);
    }
    if (!pad.connected) {
        return;
    }
    const XINPUT_GAMEPAD& reading = pad.rawState.Gamepad;
    constexpr float kScale = 3.0517578125e-05f; // 2^-15
    // The scale maps the signed 16-bit range to -1 up to just below 1: -32768 becomes -1.0 and
    // 16384 becomes 0.5.
    const float lx = static_cast<float>(reading.sThumbLX) * kScale;
    const float ly = static_cast<float>(reading.sThumbLY) * kScale;
    const float rx = static_cast<float>(reading.sThumbRX) * kScale;
    const float ry = static_cast<float>(reading.sThumbRY) * kScale;
    ApplyStick(pad.rightX, pad.rightY, rx, ry);
    ApplyStick(pad.leftX, pad.leftY, lx, ly);
    for (InputAxis* axis : {&pad.rightX, &pad.rightY, &pad.leftX, &pad.leftY}) {
        ComputePadDelta(*axis);
    }

    pad.rightTrigger = reading.bRightTrigger;
    pad.leftTrigger = reading.bLeftTrigger;
    // The triggers are analogue and have no bit in wButtons, so any reading above 0 counts as
    // pressed.
    if (pad.rightTrigger != 0) {
        Press(pad.rightTriggerButton);
    } else {
        ReleasePadButton(pad.rightTriggerButton);
    }
    if (pad.leftTrigger != 0) {
        Press(pad.leftTriggerButton);
    } else {
        ReleasePadButton(pad.leftTriggerButton);
    }
    for (InputButton* button : pad.buttons) {
        // Code 0 marks the two triggers, already handled above. Without this skip the mask test
        // would give 0 for them and release them straight after their press.
        if (button->code == 0) {
            continue;
        }
        if ((reading.wButtons & button->code) != 0) {
            Press(*button);
        } else {
            ReleasePadButton(*button);
        }
    }
}

void Connect(GamepadDevice& pad)
{
    // PollGamepad calls this after every successful read. Without the early return each poll would
    // put the buttons back to Up, and a held button would look newly pressed every time.
    if (pad.connected) {
        return;
    }
    pad.connected = true;
    for (InputButton* button : pad.buttons) {
        button->state = Up;
    }
}

void Disconnect(GamepadDevice& pad)
{
    if (!pad.connected) {
        return;
    }
    pad.connected = false;
    for (InputButton* button : pad.buttons) {
        // Disabled shuts a button off until Connect: Press, ReleasePadButton and the end-of-frame
        // step all leave that state alone.
        button->state = Disabled;
    }
}
