// Raw Input: device registration and report reading.
//
// Input events of the window system become WM_INPUT messages (see input_events.h) whose lParam is
// the handle of one report, read back with GetRawInputData. Keyboard reports carry the Windows
// virtual-key code with left/right specific modifiers (0xA0 Left Shift ... 0xA5 Right Alt) and the
// key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP); mouse reports carry relative
// motion, the RI_MOUSE_* button flags and the wheel in units of 120 per notch; every game
// controller event gives a HID report whose contents only say that a pad changed.
#pragma once

#include <cstdint>

#include "platform/win32.h"

using USHORT = std::uint16_t;
using ULONG = std::uint32_t;

struct RawInputReport;
using HRAWINPUT = RawInputReport*;

constexpr DWORD RIM_TYPEMOUSE = 0;
constexpr DWORD RIM_TYPEKEYBOARD = 1;
constexpr DWORD RIM_TYPEHID = 2;

constexpr UINT RID_INPUT = 0x10000003;
constexpr UINT RID_HEADER = 0x10000005;

constexpr DWORD RIDEV_REMOVE = 0x00000001;
constexpr DWORD RIDEV_NOLEGACY = 0x00000030;
constexpr DWORD RIDEV_INPUTSINK = 0x00000100;

constexpr USHORT HID_USAGE_PAGE_GENERIC = 1;
constexpr USHORT HID_USAGE_GENERIC_MOUSE = 2;
constexpr USHORT HID_USAGE_GENERIC_JOYSTICK = 4;
constexpr USHORT HID_USAGE_GENERIC_GAMEPAD = 5;
constexpr USHORT HID_USAGE_GENERIC_KEYBOARD = 6;

constexpr USHORT MOUSE_MOVE_RELATIVE = 0;

constexpr USHORT RI_MOUSE_LEFT_BUTTON_DOWN = 0x0001;
constexpr USHORT RI_MOUSE_LEFT_BUTTON_UP = 0x0002;
constexpr USHORT RI_MOUSE_RIGHT_BUTTON_DOWN = 0x0004;
constexpr USHORT RI_MOUSE_RIGHT_BUTTON_UP = 0x0008;
constexpr USHORT RI_MOUSE_MIDDLE_BUTTON_DOWN = 0x0010;
constexpr USHORT RI_MOUSE_MIDDLE_BUTTON_UP = 0x0020;
constexpr USHORT RI_MOUSE_BUTTON_4_DOWN = 0x0040;
constexpr USHORT RI_MOUSE_BUTTON_4_UP = 0x0080;
constexpr USHORT RI_MOUSE_BUTTON_5_DOWN = 0x0100;
constexpr USHORT RI_MOUSE_BUTTON_5_UP = 0x0200;
constexpr USHORT RI_MOUSE_WHEEL = 0x0400;
constexpr USHORT RI_MOUSE_HWHEEL = 0x0800;
constexpr short WHEEL_DELTA = 120;

constexpr USHORT RI_KEY_MAKE = 0;
constexpr USHORT RI_KEY_BREAK = 1;
constexpr USHORT RI_KEY_E0 = 2;

struct RAWINPUTDEVICE {
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};

struct RAWINPUTHEADER {
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};

struct RAWMOUSE {
    USHORT usFlags;
    USHORT usButtonFlags;
    USHORT usButtonData; // the wheel: a signed 16-bit multiple of WHEEL_DELTA
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};

struct RAWKEYBOARD {
    USHORT MakeCode;
    USHORT Flags;
    USHORT Reserved;
    USHORT VKey;
    UINT Message;
    ULONG ExtraInformation;
};

struct RAWHID {
    DWORD dwSizeHid;
    DWORD dwCount;
    BYTE bRawData[8];
};

struct RAWINPUT {
    RAWINPUTHEADER header;
    union {
        RAWMOUSE mouse;
        RAWKEYBOARD keyboard;
        RAWHID hid;
    } data;
};

// Registers the device classes (usage page 1; usages 2 mouse, 4 joystick, 5 game pad, 6
// keyboard) whose reports the window receives from now on; RIDEV_REMOVE unregisters one. Registering
// the mouse turns on relative mouse mode (raw motion) while the window has the focus. FALSE with the
// last error ERROR_INVALID_PARAMETER for a wrong size, count or entry.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);

// RID_INPUT: with data null, stores the report's size in *size and returns 0; otherwise copies the
// whole report (header and data) when *size is large enough and returns the bytes copied.
// RID_HEADER: the same for the header alone. (UINT)-1 with the last error set for an unknown or
// expired handle (ERROR_INVALID_HANDLE), a too small buffer (ERROR_INSUFFICIENT_BUFFER) or a wrong
// header size (ERROR_INVALID_PARAMETER). The newest 65536 reports stay readable.
UINT GetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize);

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// Whether the class of usage is registered (used by the event translation).
bool RawInputRegistered(USHORT usage);

// Stores a report (header dwType and data as given; dwSize and hDevice filled in) and returns the
// handle for the WM_INPUT message's lParam: the event translation's way in, and the tests' (with
// the other hooks of platform/test_hooks.h).
HRAWINPUT StoreRawInputReport(const RAWINPUT& report);
