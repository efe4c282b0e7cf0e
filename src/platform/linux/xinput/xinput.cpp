/*
 * Keeps SDL controllers in a fixed table, whose positions are the user indices, and turns their
 * readings into XInput's form. Controllers enter the table when the subsystem starts or on a
 * plugged-in event, and leave it on a removal event or when a read finds them detached. A read
 * starts the subsystem if needed, converts buttons, triggers and sticks, and raises the slot's
 * packet number only if the result differs from the last one.
 */
#include "platform/xinput.h"

#include <SDL.h>

#include <cstring>

#include "platform/linux/xinput/test_pad.h"

namespace {

// A slot is free exactly while controller is null; a set one is owned here and closed by
// CloseSlot.
struct Slot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    XINPUT_GAMEPAD last = {};
    DWORD packet = 0;
};

Slot slots[XUSER_MAX_COUNT];

void CloseSlot(Slot& slot)
{
    if (slot.controller != nullptr) {
        SDL_GameControllerClose(slot.controller);
    }
    // Clears last and packet too, so the next controller at this index does not inherit the old
    // one's reading.
    slot = Slot{};
}

int FindInstance(SDL_JoystickID instance)
{
    for (int i = 0; i < static_cast<int>(XUSER_MAX_COUNT); ++i) {
        // A free slot's instance is -1, which is also what SDL gives for a device it cannot
        // identify; the controller test keeps the two from matching.
        if (slots[i].controller != nullptr && slots[i].instance == instance) {
            return i;
        }
    }
    return -1;
}

SHORT InvertAxis(Sint16 value)
{
    // SDL's y points down, XInput's up; -(-32768) does not fit and becomes 32767.
    return value == SDL_JOYSTICK_AXIS_MIN ? static_cast<SHORT>(32767) : static_cast<SHORT>(-value);
}

BYTE TriggerByte(Sint16 value)
{
    // Dividing by 128 maps 32767 to 255 and 128 to 1; 1 to 127 still read 0, and the test for 0 or
    // less keeps a negative value from wrapping into a high byte.
    return value <= 0 ? 0 : static_cast<BYTE>(value / 128);
}

struct ButtonBit {
    SDL_GameControllerButton button;
    WORD bit;
};

constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

} // namespace

int XInputControllerAdded(int deviceIndex)
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 || SDL_IsGameController(deviceIndex) == SDL_FALSE) {
        return -1;
    }
    // Looked up before opening, because a controller opened at start can be reported again by its
    // device event; it then keeps its index.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    const int known = FindInstance(instance);
    if (known >= 0) {
        return known;
    }
    for (int i = 0; i < static_cast<int>(XUSER_MAX_COUNT); ++i) {
        if (slots[i].controller == nullptr) {
            SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
            if (controller == nullptr) {
                return -1;
            }
            slots[i].controller = controller;
            slots[i].instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            return i;
        }
    }
    return -1; // a fifth pad has no user index
}

int XInputControllerRemoved(std::int32_t instanceId)
{
    const int index = FindInstance(instanceId);
    // No slot matches when XInputGetState freed it first; the result is then -1.
    if (index >= 0) {
        CloseSlot(slots[index]);
    }
    return index;
}

bool StartGameControllers()
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            return false;
        }
        // Attached before the count, so that the loop below finds the test pad like any other
        // controller.
        AttachTestPad();
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            XInputControllerAdded(i);
        }
    }
    return true;
}

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
    if (userIndex >= XUSER_MAX_COUNT || state == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    if (!StartGameControllers()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    Slot& slot = slots[userIndex];
    if (slot.controller == nullptr) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    if (SDL_GameControllerGetAttached(slot.controller) == SDL_FALSE) {
        // Unplugged before its removal event was seen: free the index now.
        CloseSlot(slot);
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    SDL_GameController* pad = slot.controller;
    XINPUT_GAMEPAD reading = {};
    for (const ButtonBit& entry : kButtonBits) {
        if (SDL_GameControllerGetButton(pad, entry.button) != 0) {
            reading.wButtons = static_cast<WORD>(reading.wButtons | entry.bit);
        }
    }
    reading.bLeftTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    reading.bRightTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    reading.sThumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    reading.sThumbLY = InvertAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    reading.sThumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    reading.sThumbRY = InvertAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    // The struct's fields leave no padding, so comparing bytes compares values. As last starts
    // zeroed, a pad at rest stays at packet 0; reads before, during and after a press of A give 0,
    // 1 and 2.
    if (std::memcmp(&reading, &slot.last, sizeof reading) != 0) {
        ++slot.packet;
        slot.last = reading;
    }
    state->dwPacketNumber = slot.packet;
    state->Gamepad = reading;
    return ERROR_SUCCESS;
}
