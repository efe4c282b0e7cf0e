// The keyboard, the mouse and four gamepads as button records and analogue axes, fed by raw input
// and the gamepad poll. Game code reads the objects directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rawinput.h"
#include "platform/win32.h"
#include "platform/xinput.h"

enum ButtonState : std::uint8_t {
    Disabled = 0,
    Up = 1,
    Pressed = 2,
    Held = 3,
    Released = 4,
};

enum DeviceKind : std::uint8_t {
    Keyboard = 0,
    Mouse = 1,
    Gamepad = 2,
};

struct InputButton {
    ButtonState state = Up;
    DeviceKind deviceKind = Keyboard;
    std::int32_t pressTime = 0; // clock at the latest press; -1 once a release has completed
    std::string name;
    std::uint16_t code = 0;     // key: virtual-key code; mouse: release flag; pad: button mask
    std::uint16_t downCode = 0; // mouse only: press flag
};

struct InputAxis {
    float value = 0.0f;    // running sum of everything reported; never reset
    float previous = 0.0f; // value when delta was last computed
    float delta = 0.0f;    // what was reported between the last two computations
    // The same contributions summed exactly since delta was last computed. value is a float that
    // loses precision as it grows (its spacing reaches 1 at 2^24), so delta is taken from this
    // instead of value - previous: the two agree while value is small.
    double pending = 0.0;
};

struct KeyboardDevice {
    KeyboardDevice();
    KeyboardDevice(const KeyboardDevice&) = delete;
    KeyboardDevice& operator=(const KeyboardDevice&) = delete;

    InputButton enter;
    InputButton esc;
    InputButton leftShift;
    InputButton leftCtrl;
    InputButton leftAlt;
    InputButton space;
    InputButton spare[4];
    // The action buttons, bound to their keys by ApplyKeyBindings.
    InputButton kDevConsole;
    InputButton kSnapshot;
    InputButton kPause;
    InputButton kForward;
    InputButton kBackward;
    InputButton kLeft;
    InputButton kRight;
    InputButton kSprint;
    InputButton kJump;
    InputButton kAction;

    std::vector<InputButton*> buttons; // the 20 records above, in this order
};

struct MouseDevice {
    MouseDevice();
    MouseDevice(const MouseDevice&) = delete;
    MouseDevice& operator=(const MouseDevice&) = delete;

    InputButton left;
    InputButton middle;
    InputButton right;
    InputAxis x;
    InputAxis y;
    InputAxis wheel;

    std::vector<InputButton*> buttons; // left, middle, right
};

struct GamepadDevice {
    explicit GamepadDevice(std::uint8_t padIndex);
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    XINPUT_STATE rawState = {};
    std::vector<InputButton*> buttons; // the 16 records below, in this order
    std::uint8_t index = 0;
    bool connected = false;
    InputAxis rightX;
    InputAxis leftX;
    InputAxis rightY;
    InputAxis leftY;
    std::uint8_t rightTrigger = 0;
    std::uint8_t leftTrigger = 0;

    InputButton leftTriggerButton;  // "Left Trigger/L2", driven by leftTrigger
    InputButton rightTriggerButton; // "Right Trigger/R2", driven by rightTrigger
    InputButton leftBumper;
    InputButton rightBumper;
    InputButton leftStick;
    InputButton rightStick;
    InputButton buttonA;
    InputButton buttonB;
    InputButton buttonX;
    InputButton buttonY;
    InputButton dpadUp;
    InputButton dpadDown;
    InputButton dpadLeft;
    InputButton dpadRight;
    InputButton start;
    InputButton back;
};

// Built before the entry point: mouse, keyboard, then the four pads.
extern MouseDevice mouse;
extern KeyboardDevice keyboard;
extern GamepadDevice gamepads[4];

// Mouse, keyboard, game pad and joystick, all for the main window.
extern RAWINPUTDEVICE rawInputDevices[4];

// The input start-up stage: raw input registration, then the key bindings. 0 or the negative
// result of RegisterRawInput.
std::int32_t InitializeInput();
// Logs "Initializing RID objects...", registers the four device classes and finds the pads that
// answer. 0, or HRESULT_FROM_WIN32 of the registration error (logged with LogErrorCode).
std::int32_t RegisterRawInput();
// For every WM_INPUT and WM_KEYDOWN the main loop removes from the queue, before translating and
// dispatching it. Key-downs go to the console's text entry while it is open; raw reports update the
// records. 0, or the failure of reading the report (which is then dropped).
std::int32_t HandleInputMessage(MSG msg);
void OnRawKeyboard(RAWKEYBOARD report);
void OnRawMouse(RAWMOUSE report);
void PollGamepad(GamepadDevice& pad);
void Connect(GamepadDevice& pad);
void Disconnect(GamepadDevice& pad);
