/*
 * Maps physical keys to Windows codes through an array indexed by scancode, built at compile time.
 * BuildTable fills the regular runs by arithmetic and the rest from kSingles, and
 * VirtualKeyFromScancode is the bounds-checked way in. The key translation puts the resulting code
 * into raw reports unchanged and passes it through LegacyVirtualKey for the window message, so the
 * two can differ for the same key press.
 */
#include "platform/linux/rawinput/virtual_keys.h"

#include <SDL.h>

#include <array>

namespace {

struct Entry {
    int scancode;
    WORD code;
    bool extended;
};

// Several scancodes may share a code: Return and keypad Enter both give 0x0D and differ only in
// the extended flag, so the table cannot be reversed by code alone. Right Shift is not extended,
// unlike right Ctrl and right Alt, because a PC keyboard sends it without the E0 prefix.
constexpr Entry kSingles[] = {
    {SDL_SCANCODE_RETURN, 0x0D, false},
    {SDL_SCANCODE_ESCAPE, 0x1B, false},
    {SDL_SCANCODE_BACKSPACE, 0x08, false},
    {SDL_SCANCODE_TAB, 0x09, false},
    {SDL_SCANCODE_SPACE, 0x20, false},
    {SDL_SCANCODE_MINUS, 0xBD, false},
    {SDL_SCANCODE_EQUALS, 0xBB, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, false},
    {SDL_SCANCODE_SEMICOLON, 0xBA, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, false},
    {SDL_SCANCODE_GRAVE, 0xC0, false},
    {SDL_SCANCODE_COMMA, 0xBC, false},
    {SDL_SCANCODE_PERIOD, 0xBE, false},
    {SDL_SCANCODE_SLASH, 0xBF, false},
    {SDL_SCANCODE_CAPSLOCK, 0x14, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, false},
    {SDL_SCANCODE_PAUSE, 0x13, false},
    {SDL_SCANCODE_INSERT, 0x2D, true},
    {SDL_SCANCODE_HOME, 0x24, true},
    {SDL_SCANCODE_PAGEUP, 0x21, true},
    {SDL_SCANCODE_DELETE, 0x2E, true},
    {SDL_SCANCODE_END, 0x23, true},
    {SDL_SCANCODE_PAGEDOWN, 0x22, true},
    {SDL_SCANCODE_RIGHT, 0x27, true},
    {SDL_SCANCODE_LEFT, 0x25, true},
    {SDL_SCANCODE_DOWN, 0x28, true},
    {SDL_SCANCODE_UP, 0x26, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, false},
    {SDL_SCANCODE_KP_MINUS, 0x6D, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, false},
    {SDL_SCANCODE_KP_ENTER, 0x0D, true},
    {SDL_SCANCODE_KP_0, 0x60, false},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, false},
    {SDL_SCANCODE_KP_COMMA, 0x6C, false},
    {SDL_SCANCODE_SEPARATOR, 0x6C, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, false},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},
    {SDL_SCANCODE_MENU, 0x5D, true},
    {SDL_SCANCODE_EXECUTE, 0x2B, false},
    {SDL_SCANCODE_HELP, 0x2F, false},
    {SDL_SCANCODE_SELECT, 0x29, false},
    {SDL_SCANCODE_MUTE, 0xAD, true},
    {SDL_SCANCODE_VOLUMEUP, 0xAF, true},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE, true},
    {SDL_SCANCODE_INTERNATIONAL1, 0xC1, false},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C, false},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D, false},
    {SDL_SCANCODE_LANG1, 0x15, false},
    {SDL_SCANCODE_LANG2, 0x19, false},
    {SDL_SCANCODE_SYSREQ, 0x2C, false},
    {SDL_SCANCODE_CANCEL, 0x03, true},
    {SDL_SCANCODE_CLEAR, 0x0C, false},
    {SDL_SCANCODE_CRSEL, 0xF7, false},
    {SDL_SCANCODE_EXSEL, 0xF8, false},
    {SDL_SCANCODE_LCTRL, 0xA2, false},
    {SDL_SCANCODE_LSHIFT, 0xA0, false},
    {SDL_SCANCODE_LALT, 0xA4, false},
    {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RCTRL, 0xA3, true},
    {SDL_SCANCODE_RSHIFT, 0xA1, false},
    {SDL_SCANCODE_RALT, 0xA5, true},
    {SDL_SCANCODE_RGUI, 0x5C, true},
    {SDL_SCANCODE_MODE, 0x1F, false},
    {SDL_SCANCODE_AUDIONEXT, 0xB0, true},
    {SDL_SCANCODE_AUDIOPREV, 0xB1, true},
    {SDL_SCANCODE_AUDIOSTOP, 0xB2, true},
    {SDL_SCANCODE_AUDIOPLAY, 0xB3, true},
    {SDL_SCANCODE_AUDIOMUTE, 0xAD, true},
    {SDL_SCANCODE_MEDIASELECT, 0xB5, true},
    {SDL_SCANCODE_MAIL, 0xB4, true},
    {SDL_SCANCODE_CALCULATOR, 0xB7, true},
    {SDL_SCANCODE_COMPUTER, 0xB6, true},
    {SDL_SCANCODE_AC_SEARCH, 0xAA, true},
    {SDL_SCANCODE_AC_HOME, 0xAC, true},
    {SDL_SCANCODE_AC_BACK, 0xA6, true},
    {SDL_SCANCODE_AC_FORWARD, 0xA7, true},
    {SDL_SCANCODE_AC_STOP, 0xA9, true},
    {SDL_SCANCODE_AC_REFRESH, 0xA8, true},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xAB, true},
    {SDL_SCANCODE_SLEEP, 0x5F, true},
};

using Table = std::array<VirtualKey, SDL_NUM_SCANCODES>;

constexpr Table BuildTable()
{
    // Value-initialised, so a scancode that nothing below fills keeps code 0, the mark of a key
    // without a virtual-key code.
    Table table{};
    for (int i = 0; i < 26; ++i) {
        table[SDL_SCANCODE_A + i] = {static_cast<WORD>('A' + i), false};
    }
    // SDL places 0 after 9, in the main row as on the keypad, so both zeros are set apart from
    // this loop. With i = 4, the main 5 gets '5' (0x35) and keypad 5 gets 0x65.
    for (int i = 0; i < 9; ++i) {
        table[SDL_SCANCODE_1 + i] = {static_cast<WORD>('1' + i), false};
        table[SDL_SCANCODE_KP_1 + i] = {static_cast<WORD>(0x61 + i), false};
    }
    table[SDL_SCANCODE_0] = {'0', false};
    // Two runs, because SDL's F13 does not follow F12 while the Windows codes continue: F12 is
    // 0x70 + 11 = 0x7B and F13 is 0x7C.
    for (int i = 0; i < 12; ++i) {
        table[SDL_SCANCODE_F1 + i] = {static_cast<WORD>(0x70 + i), false};
        table[SDL_SCANCODE_F13 + i] = {static_cast<WORD>(0x7C + i), false};
    }
    // Applied last, so an entry here would override a run above. As the table is a constant
    // expression, a scancode outside the array fails the build.
    for (const Entry& entry : kSingles) {
        table[entry.scancode] = {entry.code, entry.extended};
    }
    return table;
}

constexpr Table kTable = BuildTable();

} // namespace

VirtualKey VirtualKeyFromScancode(int scancode)
{
    // Gives the same result as an unmapped key, so callers need to test only for code 0. The
    // translation still delivers text that such a key-down typed.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return {0, false};
    }
    return kTable[static_cast<std::size_t>(scancode)];
}

// Right Alt, 0xA5, becomes 0x12 here, and its side survives only in the extended bit of lParam.
// Both Shift keys become 0x10 without that bit, so only the raw report tells them apart. The left
// and right Windows keys, 0x5B and 0x5C, pass through unchanged.
WORD LegacyVirtualKey(WORD code)
{
    switch (code) {
    case 0xA0:
    case 0xA1:
        return 0x10;
    case 0xA2:
    case 0xA3:
        return 0x11;
    case 0xA4:
    case 0xA5:
        return 0x12;
    default:
        return code;
    }
}
