// The one table from SDL scancodes (USB HID usages) to Windows virtual-key codes, for a US
// layout. Modifiers keep their left/right specific codes (0xA0 to 0xA5, 0x5B, 0x5C); the numeric
// keypad always gives the Numpad codes, as with Num Lock on.
#pragma once

#include "platform/win32.h"

struct VirtualKey {
    WORD code;     // 0: the key has no virtual-key code and is ignored
    bool extended; // the key is an E0-prefixed key on a PC keyboard (RI_KEY_E0, lParam bit 24)
};

VirtualKey VirtualKeyFromScancode(int scancode);

// The code legacy key messages carry: Windows gives the generic Shift, Ctrl and Alt codes (0x10 to
// 0x12) there, and the left/right specific ones only in raw input.
WORD LegacyVirtualKey(WORD code);
