#include "input/key_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

// Every named code with its name, written out from the key table as the users see it.
const std::map<std::uint32_t, std::string>& ExpectedNames()
{
    // The lambda runs on the first call only, and the static map lives until the program ends, so
    // the returned reference stays valid for callers.
    static const std::map<std::uint32_t, std::string> names = [] {
        std::map<std::uint32_t, std::string> m = {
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
            {0xDF, std::string("OEM8 (") + '\xA7' + "!)"},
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
        // Digits, letters and function keys have consecutive codes, so 70 of the 192 entries are
        // computed. In this loop i = 7 gives 0x37 the name "7" and 0x67 the name "Numpad 7".
        for (int i = 0; i < 10; ++i) {
            m[0x30 + i] = std::string(1, static_cast<char>('0' + i));
            m[0x60 + i] = "Numpad " + std::to_string(i);
        }
        for (int i = 0; i < 26; ++i) {
            // The codes 0x41 to 0x5A equal the ASCII capitals, so i = 22 gives 0x57 the name "W".
            m[0x41 + i] = std::string(1, static_cast<char>('A' + i));
        }
        for (int i = 0; i < 24; ++i) {
            // Function keys count from 1 while the offset counts from 0: 0x70 is F1 and 0x87, at i
            // = 23, is F24.
            m[0x70 + i] = "F" + std::to_string(i + 1);
        }
        return m;
    }();
    return names;
}

// Checks both directions: named codes must give exactly the listed text, and the others must give
// the placeholder. A name added to KeyName but not to the table fails here too, so the two have to
// be changed together.
TEST(KeyName, EveryCodeFrom1To255MatchesTheTable)
{
    const auto& expected = ExpectedNames();
    // Guards the table itself. A std::map built from a list silently drops a repeated code, so a
    // mistyped duplicate would show up as a size below 192.
    ASSERT_EQ(expected.size(), 192u);
    int unnamed = 0;
    for (std::uint32_t code = 1; code <= 255; ++code) {
        const auto it = expected.find(code);
        if (it == expected.end()) {
            EXPECT_EQ(KeyName(code), "???") << "code 0x" << std::hex << code;
            ++unnamed;
        } else {
            EXPECT_EQ(KeyName(code), it->second) << "code 0x" << std::hex << code;
        }
    }
    // Together with the size check this accounts for the whole range: 255 codes less 192 named
    // ones leaves 63. A table entry outside 1 to 255 would upset this count.
    EXPECT_EQ(unnamed, 63);
}

// Spells out unnamed codes directly, so these cases hold without the expected table; an entry
// wrongly added to both the table and KeyName would still fail for them.
TEST(KeyName, CodesWithoutAnEntryAreUnnamed)
{
    // The generic Shift, Ctrl and Alt codes among them: only the left/right specific ones are named.
    for (std::uint32_t code : {0x07u, 0x0Au, 0x0Bu, 0x0Eu, 0x10u, 0x11u, 0x12u, 0x16u, 0x1Au, 0x3Au, 0x40u,
                               0x5Eu, 0x88u, 0x8Fu, 0x97u, 0x9Fu, 0xB8u, 0xB9u, 0xC3u, 0xDAu, 0xE0u, 0xE8u}) {
        EXPECT_EQ(KeyName(code), "???") << "code 0x" << std::hex << code;
    }
}

// Cutting a code down to its low byte would turn 0x141 into 0x41, the letter A, and 0xFFFFFFFF
// into 0xFF, which has the name "N/A". Both have to give the placeholder instead.
TEST(KeyName, OutOfRangeCodesAreNotReducedTo8Bits)
{
    EXPECT_EQ(KeyName(0), "???");
    EXPECT_EQ(KeyName(0x100), "???");
    EXPECT_EQ(KeyName(0x141), "???"); // not "A"
    EXPECT_EQ(KeyName(0xFFFFFFFFu), "???");
}

// Checks sizes as well as text, because an escaping mistake can add or lose a character. For 0xDE,
// six characters up to the bracket, two quote marks and the closing bracket make nine.
TEST(KeyName, SpecialCharacters)
{
    const std::string oem7 = KeyName(0xDE);
    EXPECT_EQ(oem7.size(), 9u);
    EXPECT_EQ(oem7, "OEM7 (\"')");
    const std::string oem8 = KeyName(0xDF);
    // An assertion that ends the test is used here because the next line reads index 6, which
    // needs the string to be long enough. Nine bytes also means the section sign takes one byte,
    // not the two it has in UTF-8.
    ASSERT_EQ(oem8.size(), 9u);
    // Plain char may be signed, in which case the byte 0xA7 would read as -89 and never equal
    // 0xA7u; the cast makes the comparison work either way.
    EXPECT_EQ(static_cast<unsigned char>(oem8[6]), 0xA7u);
    EXPECT_EQ(KeyName(0xC0), "OEM3 (~`)");
}

} // namespace
