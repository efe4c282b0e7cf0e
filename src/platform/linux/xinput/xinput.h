// XInput: gamepad state for user indices 0 to 3, read from SDL game controllers.
//
// A controller takes the lowest free user index when it is plugged in (or found when the layer
// starts) and keeps it until it is unplugged. Buttons carry the XInput bit values, triggers read 0
// to 255 (any pull above rest is at least 0), thumbsticks -32768..32767 with y pointing up.
#pragma once

#include <cstdint>

#include "platform/win32.h"

using SHORT = std::int16_t;

constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

constexpr DWORD XUSER_MAX_COUNT = 4;
constexpr DWORD ERROR_BAD_ARGUMENTS = 160;

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

struct XINPUT_STATE {
    DWORD dwPacketNumber; // changes whenever the reading changed since the previous call
    XINPUT_GAMEPAD Gamepad;
};

// ERROR_SUCCESS with the pad's current state; ERROR_DEVICE_NOT_CONNECTED when no controller holds
// the index; ERROR_BAD_ARGUMENTS for an index above 3 or a null state. The state is as of the last
// event pump. Starts SDL's game controller subsystem on first use.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);

// Starts the game controller subsystem and opens the controllers already plugged in, so that their
// events flow. False when SDL refuses. (The layer's own, not an XInput operation.)
bool StartGameControllers();

// Called by the event translation when SDL reports a controller plugged in (device index) or
// unplugged (instance id). They return the user index affected, or -1.
int XInputControllerAdded(int deviceIndex);
int XInputControllerRemoved(std::int32_t instanceId);
