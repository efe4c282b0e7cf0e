/*
 * Turns a Windows virtual-key code into a display name with one table lookup. BuildTable fills 256
 * slots at compile time, first the runs of digits, numpad keys, letters and function keys, then
 * the individual names in kSingles. KeyName checks the range and copies the slot into a string. A
 * slot that nothing fills stays null, which is how KeyName recognises a code without a name.
 */
#include "input/key_names.h"

#include <array>

namespace {

struct Named {
    // One byte holds 0 to 255, so an entry cannot index past the 256 slots of the table.
    std::uint8_t code;
    const char* name;
};

// In these four arrays the position is the offset from the first code of the run, so the order
// matters. Their lengths of 10, 26, 10 and 24 must match the loop limits in BuildTable.
constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char* kNumpad[] = {"Numpad 0", "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 4",
                                   "Numpad 5", "Numpad 6", "Numpad 7", "Numpad 8", "Numpad 9"};
constexpr const char* kFunction[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                     "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                     "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

// Each entry carries its own code, so their order is free as long as no code appears twice; with a
// duplicate the later entry would win.
constexpr Named kSingles[] = {
    {0x01, "Left Mouse Button"},
    {0x02, "Right Mouse Button"},
    {0x03, "Control-break"},
    {0x04, "Middle Mouse Button"},
    {0x05, "X1 Mouse Button"},
    {0x06, "X2 Mouse Button"},
    {0x08, "Backspace"},
    {0x09, "Tab"},
    {0x0C, "Clear"},
    {0x0D, "Enter"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x15, "Kana"},
    {0x17, "Junja"},
    {0x18, "Final"},
    {0x19, "Kanji"},
    {0x1B, "Esc"},
    {0x1C, "Convert"},
    {0x1D, "Non Convert"},
    {0x1E, "Accept"},
    {0x1F, "Mode Change"},
    {0x20, "Space"},
    {0x21, "Page Up"},
    {0x22, "Page Down"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x29, "Select"},
    {0x2A, "Print"},
    {0x2B, "Execute"},
    {0x2C, "Print Screen"},
    {0x2D, "Insert"},
    {0x2E, "Delete"},
    {0x2F, "Help"},
    {0x5B, "Left Win"},
    {0x5C, "Right Win"},
    {0x5D, "Context"},
    {0x5F, "Sleep"},
    {0x6A, "Numpad *"},
    {0x6B, "Numpad +"},
    {0x6C, "Separator"},
    {0x6D, "Numpad -"},
    {0x6E, "Numpad ."},
    {0x6F, "Numpad /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0x92, "Jisho"},
    {0x93, "Mashu"},
    {0x94, "Touroku"},
    {0x95, "Loya"},
    {0x96, "Roya"},
    {0xA0, "Left Shift"},
    {0xA1, "Right Shift"},
    {0xA2, "Left Ctrl"},
    {0xA3, "Right Ctrl"},
    {0xA4, "Left Alt"},
    {0xA5, "Right Alt"},
    {0xA6, "Browser Back"},
    {0xA7, "Browser Forward"},
    {0xA8, "Browser Refresh"},
    {0xA9, "Browser Stop"},
    {0xAA, "Browser Search"},
    {0xAB, "Browser Favorites"},
    {0xAC, "Browser Home"},
    {0xAD, "Volume Mute"},
    {0xAE, "Volume Down"},
    {0xAF, "Volume Up"},
    {0xB0, "Next Track"},
    {0xB1, "Previous Track"},
    {0xB2, "Stop"},
    {0xB3, "Play / Pause"},
    {0xB4, "Mail"},
    {0xB5, "Media"},
    {0xB6, "App 1"},
    {0xB7, "App 2"},
    {0xBA, "OEM1 (:;)"},
    {0xBB, "Plus (+=)"},
    {0xBC, "Comma (<,)"},
    {0xBD, "Minus (_-)"},
    {0xBE, "Period (>.)"},
    {0xBF, "OEM2 (?/)"},
    {0xC0, "OEM3 (~`)"},
    {0xC1, "Abnt C1"},
    {0xC2, "Abnt C2"},
    {0xDB, "OEM4 ({[)"},
    {0xDC, "OEM5 (|)"},
    {0xDD, "OEM6 (}])"},
    {0xDE, "OEM7 (\"')"},
    {0xDF, "OEM8 (\xA7!)"}, // the section sign as its single Windows-1252 byte
    {0xE1, "Ax"},
    {0xE2, "OEM102 (><)"},
    {0xE3, "IcoHlp"},
    {0xE4, "Ico00"},
    {0xE5, "Process"},
    {0xE6, "IcoClr"},
    {0xE7, "Packet"},
    {0xE9, "Reset"},
    {0xEA, "Jump"},
    {0xEB, "OemPa1"},
    {0xEC, "OemPa2"},
    {0xED, "OemPa3"},
    {0xEE, "WsCtrl"},
    {0xEF, "Cu Sel"},
    {0xF0, "OemAttn"},
    {0xF1, "Finish"},
    {0xF2, "Copy"},
    {0xF3, "Auto"},
    {0xF4, "Enlw"},
    {0xF5, "Back Tab"},
    {0xF6, "Attn"},
    {0xF7, "Cr Sel"},
    {0xF8, "Ex Sel"},
    {0xF9, "Er Eof"},
    {0xFA, "Play"},
    {0xFB, "Zoom"},
    {0xFC, "NoName"},
    {0xFD, "Pa1"},
    {0xFE, "OemClr"},
    {0xFF, "N/A"},
};

using Table = std::array<const char*, 256>;

// Built at compile time: no dynamic initialisation, so the device objects may use it while they
// are constructed.
constexpr Table BuildTable()
{
    // The braces set every slot to null, which KeyName relies on for codes without a name.
    Table table{};
    for (int i = 0; i < 10; ++i) {
        // With i = 7 these two lines fill 0x37 with "7" and 0x67 with "Numpad 7".
        table[0x30 + i] = kDigits[i];
        table[0x60 + i] = kNumpad[i];
    }
    for (int i = 0; i < 26; ++i) {
        // For example, i = 22 puts "W" at 0x41 + 22 = 0x57.
        table[0x41 + i] = kLetters[i];
    }
    for (int i = 0; i < 24; ++i) {
        // The run covers 0x70 to 0x87; i = 11 puts "F12" at 0x7B.
        table[0x70 + i] = kFunction[i];
    }
    for (const Named& entry : kSingles) {
        // This pass comes last, so an entry sharing a code with one of the runs would replace the
        // run's name.
        table[entry.code] = entry.name;
    }
    return table;
}

constexpr Table kNames = BuildTable();

} // namespace

std::string KeyName(std::uint32_t code)
{
    if (code >= 1 && code <= 255 && kNames[code] != nullptr) {
        return kNames[code];
    }
    return "???";
}
