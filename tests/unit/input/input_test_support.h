// Puts the process-wide input objects back to how they are built, between tests.
#pragma once

#include "input/devices.h"
#include "platform/rawinput.h"

inline void ResetInputDevices()
{
    for (InputButton* button : keyboard.buttons) {
        button->state = Up;
        button->pressTime = 0;
    }
    for (InputButton* button : mouse.buttons) {
        button->state = Up;
        button->pressTime = 0;
    }
    mouse.x = InputAxis{};
    mouse.y = InputAxis{};
    mouse.wheel = InputAxis{};
    for (GamepadDevice& pad : gamepads) {
        // Disconnect thus finds every pad connected, whatever the last test left behind.
        pad.connected = true;
        Disconnect(pad);
        pad.rawState = {};
        // Disconnecting leaves the last stick deltas in place, so the axes have to be cleared
        // separately.
        pad.rightX = InputAxis{};
        pad.rightY = InputAxis{};
        pad.leftX = InputAxis{};
        pad.leftY = InputAxis{};
        pad.rightTrigger = 0;
        pad.leftTrigger = 0;
        for (InputButton* button : pad.buttons) {
            // Ending a frame can leave -1 here. The button states are not set in this loop; that
            // is left to Disconnect.
            button->pressTime = 0;
        }
    }
}

inline const char* StateName(ButtonState state)
{
    switch (state) {
    case Disabled:
        return "Disabled";
    case Up:
        return "Up";
    case Pressed:
        return "Pressed";
    case Held:
        return "Held";
    case Released:
        return "Released";
    }
    // Reached only by a value outside the enum, such as a bad cast.
    return "?";
}
