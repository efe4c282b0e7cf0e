#include "platform/linux/xinput/virtual_pad.h"

#include <string>

SDL_Joystick* AttachVirtualPad(const char* name)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.name = name;
    const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (deviceIndex < 0) {
        return nullptr;
    }
    // Added before the controller is opened (at its device event), so that it is the one SDL finds.
    // SDL looks a name-made GUID up with its CRC (bytes 2 and 3) cleared, so the mapping's is cleared.
    SDL_JoystickGUID id = SDL_JoystickGetDeviceGUID(deviceIndex);
    id.data[2] = 0;
    id.data[3] = 0;
    char guid[33] = {};
    SDL_JoystickGetGUIDString(id, guid, sizeof guid);
    std::string mapping = std::string(guid) + "," + name + ",";
    for (int b = 0; b < desc.nbuttons; ++b) {
        mapping += SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
        mapping += ":b" + std::to_string(b) + ",";
    }
    for (int a = 0; a < desc.naxes; ++a) {
        mapping += SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a));
        mapping += ":a" + std::to_string(a) + ",";
    }
    if (SDL_GameControllerAddMapping(mapping.c_str()) < 0) {
        return nullptr;
    }
    SDL_Joystick* pad = SDL_JoystickOpen(deviceIndex);
    if (pad != nullptr) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    }
    return pad;
}
