/*
 * Writes the configured key codes into the keyboard's action records and, at the end of a frame,
 * moves button states on by one step. Input reports set Pressed and Released as they arrive, so
 * code that looks for either must read it before EndInputFrame turns it into Held or Up.
 */
#include "input/bindings.h"

#include "app/settings.h"
#include "input/key_names.h"

namespace {

void Bind(InputButton& button, std::int32_t setting)
{
    const auto code = static_cast<std::uint32_t>(setting);
    button.name = KeyName(code);
    button.code = static_cast<std::uint16_t>(code & 0xFFFF);
}

void Advance(InputButton& button)
{
    // Up, Held and Disabled match neither branch and stay as they are.
    if (button.state == Pressed) {
        button.state = Held;
    } else if (button.state == Released) {
        button.state = Up;
        button.pressTime = -1;
    }
}

void ComputeMouseDelta(InputAxis& axis)
{
    axis.delta = static_cast<float>(axis.pending);
    // Without this reset the same motion would be counted again next frame.
    axis.pending = 0.0;
    axis.previous = axis.value;
}

} // namespace

void ApplyKeyBindings()
{
    Bind(keyboard.kForward, Settings.kForward);
    Bind(keyboard.kBackward, Settings.kBackward);
    Bind(keyboard.kLeft, Settings.kLeft);
    Bind(keyboard.kRight, Settings.kRight);
    Bind(keyboard.kSprint, Settings.kSprint);
    Bind(keyboard.kJump, Settings.kJump);
    Bind(keyboard.kAction, Settings.kAction);
    Bind(keyboard.kDevConsole, Settings.kDevConsole);
    Bind(keyboard.kSnapshot, Settings.kSnapshot);
    Bind(keyboard.kPause, Settings.kPause);
}

void EndMouseFrame()
{
    for (InputButton* button : mouse.buttons) {
        Advance(*button);
    }
    ComputeMouseDelta(mouse.x);
    ComputeMouseDelta(mouse.y);
    ComputeMouseDelta(mouse.wheel);
}

void EndKeyboardFrame()
{
    for (InputButton* button : keyboard.buttons) {
        Advance(*button);
    }
}

void EndGamepadFrame(GamepadDevice& pad)
{
    for (InputButton* button : pad.buttons) {
        Advance(*button);
    }
}

void EndInputFrame()
{
    EndMouseFrame();
    EndKeyboardFrame();
    for (GamepadDevice& pad : gamepads) {
        if (pad.connected) {
            EndGamepadFrame(pad);
        }
    }
}
