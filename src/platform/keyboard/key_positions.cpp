#include "platform/keyboard/key_positions.h"

#include <array>

namespace {

// Set-1 make codes 0x00 to 0x58 without the E0 prefix: the US layout's code of each position whose
// code a layout changes (letters, digits, punctuation, the key left of 1, the 102nd key) and of the
// modifiers, which raw input reports as the generic Shift, Ctrl and Alt.
constexpr std::array<std::uint16_t, 0x59> kPlain = [] {
    std::array<std::uint16_t, 0x59> t{};
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i) t[0x02 + i] = static_cast<unsigned char>(digits[i]);
    t[0x0C] = 0xBD; // - _
    t[0x0D] = 0xBB; // = +
    const char* top = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i) t[0x10 + i] = static_cast<unsigned char>(top[i]);
    t[0x1A] = 0xDB; // [ {
    t[0x1B] = 0xDD; // ] }
    t[0x1D] = 0xA2; // Left Ctrl
    const char* middle = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i) t[0x1E + i] = static_cast<unsigned char>(middle[i]);
    t[0x27] = 0xBA; // ; :
    t[0x28] = 0xDE; // ' "
    t[0x29] = 0xC0; // ` ~ (left of 1)
    t[0x2A] = 0xA0; // Left Shift
    t[0x2B] = 0xDC; // \ |
    const char* bottom = "ZXCVBNM";
    for (int i = 0; i < 7; ++i) t[0x2C + i] = static_cast<unsigned char>(bottom[i]);
    t[0x33] = 0xBC; // , <
    t[0x34] = 0xBE; // . >
    t[0x35] = 0xBF; // / ?
    t[0x36] = 0xA1; // Right Shift
    t[0x38] = 0xA4; // Left Alt
    t[0x39] = 0x20; // Space
    t[0x56] = 0xE2; // the 102nd key (< > on European keyboards)
    return t;
}();

} // namespace

std::uint16_t PositionVirtualKey(std::uint16_t makeCode, bool e0)
{
    if (e0) {
        // Only the right-hand modifiers: every other E0 key keeps its own code (E0 2A and E0 36 are
        // the fake Shifts around some keys).
        if (makeCode == 0x1D) return 0xA3;
        if (makeCode == 0x38) return 0xA5;
        return 0;
    }
    return makeCode < kPlain.size() ? kPlain[makeCode] : 0;
}

std::uint16_t VirtualKeyByPosition(std::uint16_t makeCode, bool e0, std::uint16_t delivered)
{
    if (delivered == 0xFF) return delivered;
    const std::uint16_t position = PositionVirtualKey(makeCode, e0);
    return position != 0 ? position : delivered;
}

bool PositionOfVirtualKey(std::uint16_t virtualKey, std::uint16_t* makeCode, bool* e0)
{
    for (std::size_t code = 0; code < kPlain.size(); ++code) {
        if (virtualKey != 0 && kPlain[code] == virtualKey) {
            *makeCode = static_cast<std::uint16_t>(code);
            *e0 = false;
            return true;
        }
    }
    for (std::uint16_t code : {std::uint16_t{0x1D}, std::uint16_t{0x38}}) {
        if (virtualKey != 0 && PositionVirtualKey(code, true) == virtualKey) {
            *makeCode = code;
            *e0 = true;
            return true;
        }
    }
    return false;
}

bool BindingMatchesKey(std::uint32_t bound, std::uint16_t delivered)
{
    if (bound == delivered) return true;
    switch (bound) {
    case 0x10:
        return delivered == 0xA0 || delivered == 0xA1;
    case 0x11:
        return delivered == 0xA2 || delivered == 0xA3;
    case 0x12:
        return delivered == 0xA4 || delivered == 0xA5;
    default:
        return false;
    }
}
