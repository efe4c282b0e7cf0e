/*
 * Keeps the table of registered input device classes and hands stored reports back by handle. The
 * event translation asks RawInputRegistered before it builds a report, and the handle
 * StoreRawInputReport gives it later leads GetRawInputData to that report. Relative mouse mode
 * follows the table's mouse entry, so code that changes the entry must call UpdateRelativeMouse
 * afterwards.
 */
#include "platform/rawinput.h"

#include <SDL.h>

#include "platform/rawinput/stored_reports.h"
#include "platform/xinput.h"
#include "platform/test_hooks.h"

namespace {

struct Registration {
    bool registered = false;
    DWORD flags = 0;
    HWND target = nullptr;
};

// Usages 0 to 7 of the generic desktop page; only 2, 4, 5 and 6 are used.
Registration registrations[8];
DWORD registrationFailure = 0;

// The handle is the report's sequence number: the stand-in has no handles of its own.
StoredReports reports(0);

void UpdateRelativeMouse()
{
    // SDL can switch the mouse mode only while its video subsystem runs; without it the table
    // still changes and the mode is left alone.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_SetRelativeMouseMode(registrations[HID_USAGE_GENERIC_MOUSE].registered ? SDL_TRUE : SDL_FALSE);
}

} // namespace

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    if (devices == nullptr || count == 0 || size != sizeof(RAWINPUTDEVICE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The whole list is checked before anything changes, so a bad second entry also keeps the
    // first from being applied. The limit of 8 keeps usUsage inside registrations.
    for (UINT i = 0; i < count; ++i) {
        if (devices[i].usUsagePage != HID_USAGE_PAGE_GENERIC || devices[i].usUsage >= 8) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // Comes after the argument checks, so an invalid list still reports ERROR_INVALID_PARAMETER
    // while a failure is set.
    if (registrationFailure != 0) {
        SetLastError(registrationFailure);
        return FALSE;
    }
    bool pads = false;
    for (UINT i = 0; i < count; ++i) {
        Registration& entry = registrations[devices[i].usUsage];
        const bool remove = (devices[i].dwFlags & RIDEV_REMOVE) != 0;
        entry.registered = !remove;
        entry.flags = remove ? 0 : devices[i].dwFlags;
        entry.target = remove ? nullptr : devices[i].hwndTarget;
        if (!remove &&
            (devices[i].usUsage == HID_USAGE_GENERIC_GAMEPAD || devices[i].usUsage == HID_USAGE_GENERIC_JOYSTICK)) {
            pads = true;
        }
    }
    if (pads) {
        // Controller events only flow once the subsystem is up.
        StartGameControllers();
    }
    UpdateRelativeMouse();
    return TRUE;
}

bool RawInputRegistered(USHORT usage)
{
    return usage < 8 && registrations[usage].registered;
}

HRAWINPUT StoreRawInputReport(const RAWINPUT& report)
{
    return reports.Store(report);
}

UINT GetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize)
{
    return StoredReports::Read(reports.Find(rawInput), command, data, size, headerSize);
}

void SetRawInputRegistrationFailure(DWORD error)
{
    registrationFailure = error;
}

void ResetRawInput()
{
    for (Registration& entry : registrations) {
        entry = Registration{};
    }
    registrationFailure = 0;
    reports.Clear();
    UpdateRelativeMouse();
}
