// Keys by position: the virtual-key code the US layout gives the key at a keyboard position (its
// set-1 make code and E0 prefix, as raw input and WM_KEYDOWN report them), so that a binding names
// the same physical key on every layout, as SDL's scancodes do on Linux. Portable: no system header.
#pragma once

#include <cstdint>

// The US layout's code for the position, left/right specific for Shift, Ctrl and Alt (0xA0 to
// 0xA5); 0 where the delivered code already names the position (function keys, arrows, the numeric
// keypad, whose codes follow Num Lock) or the report is a fake key (0xFF).
std::uint16_t PositionVirtualKey(std::uint16_t makeCode, bool e0);

// The code a keyboard report names its key by: the position's code where the layout decides it,
// else the code as delivered.
std::uint16_t VirtualKeyByPosition(std::uint16_t makeCode, bool e0, std::uint16_t delivered);

// The position of a code in the US layout (the first one for Enter); false when no position of the
// table has it.
bool PositionOfVirtualKey(std::uint16_t virtualKey, std::uint16_t* makeCode, bool* e0);

// Whether a binding's code names the delivered key: the generic Shift, Ctrl and Alt codes (0x10,
// 0x11, 0x12) name either side.
bool BindingMatchesKey(std::uint32_t bound, std::uint16_t delivered);
