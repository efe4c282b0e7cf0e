/*
 * Plays a text script into SDL's virtual joystick, so that input arrives without hardware.
 * Attaching opens the script and plugs in the pad; until both have succeeded, driving does
 * nothing. Each drive then reads what the file has gained, gathers it in a shared buffer and
 * applies it one finished line at a time.
 */
#include "platform/linux/xinput/test_pad.h"

#include "platform/linux/xinput/virtual_pad.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

SDL_Joystick* pad = nullptr;
std::FILE* script = nullptr;
std::string partial; // a line not yet finished by its writer

void Apply(const std::string& line)
{
    char name[64] = {};
    long value = 0;
    if (std::sscanf(line.c_str(), "%63s %ld", name, &value) != 2) {
        std::fprintf(stderr, "test pad: cannot read '%s'\n", line.c_str());
        return;
    }
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name);
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name);
    // Any value but 0 presses a button; an axis value is checked against its range first, since
    // the cast to Sint16 would turn 40000 into -25536.
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
        SDL_JoystickSetVirtualButton(pad, button, value != 0 ? SDL_PRESSED : SDL_RELEASED);
    } else if (axis != SDL_CONTROLLER_AXIS_INVALID && value >= SDL_JOYSTICK_AXIS_MIN &&
               value <= SDL_JOYSTICK_AXIS_MAX) {
        SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(value));
    } else {
        std::fprintf(stderr, "test pad: no button or axis '%s' of value %ld\n", name, value);
    }
}

} // namespace

void AttachTestPad()
{
    const char* path = std::getenv("KORVEL_TEST_PAD");
    if (path == nullptr || pad != nullptr) return;
    script = std::fopen(path, "r");
    if (script == nullptr) {
        std::fprintf(stderr, "test pad: cannot open %s\n", path);
        return;
    }
    pad = AttachVirtualPad("Korvel test pad");
    if (pad == nullptr) {
        std::fprintf(stderr, "test pad: %s\n", SDL_GetError());
    }
}

void DriveTestPad()
{
    if (pad == nullptr) return;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, script)) > 0) partial.append(buffer, n);
    std::clearerr(script); // the writer appends more later
    std::size_t end = 0;
    // Text after the last newline waits in partial: from "a 1\nb" this applies "a 1" and keeps "b"
    // until the rest arrives.
    while ((end = partial.find('\n')) != std::string::npos) {
        Apply(partial.substr(0, end));
        partial.erase(0, end + 1);
    }
}
