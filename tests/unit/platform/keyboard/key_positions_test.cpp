#include <gtest/gtest.h>

#include <cstdint>

#include "platform/keyboard/key_positions.h"

namespace {

struct Position {
    std::uint16_t makeCode;
    bool e0;
    std::uint16_t delivered; // what a non-US layout (or raw input's generic modifier) reports
    std::uint16_t expected;
};

// Reports as Windows gives them on German, French and US layouts.
const Position kPositions[] = {
    {0x29, false, 0xDC, 0xC0}, // de: the key left of 1 (^) is VK_OEM_5 there; by position `
    {0x29, false, 0xDE, 0xC0}, // fr: the key left of 1 (the square sign) is VK_OEM_7
    {0x29, false, 0xC0, 0xC0}, // us
    {0x27, false, 0xC0, 0xBA}, // de: the key labelled Ö is VK_OEM_3, the console's code elsewhere
    {0x11, false, 0x5A, 0x57}, // fr: the key labelled Z is W's position
    {0x2C, false, 0x57, 0x5A}, // fr: the key labelled W, bottom row, is Z's
    {0x10, false, 0x41, 0x51}, // fr: A where US has Q
    {0x15, false, 0x5A, 0x59}, // de: Z where US has Y
    {0x1E, false, 0x51, 0x41}, // fr: Q where US has A
    {0x32, false, 0xBC, 0x4D}, // fr: the comma key where US has M
    {0x02, false, 0x31, 0x31}, // 1
    {0x0B, false, 0x30, 0x30}, // 0
    {0x56, false, 0xE2, 0xE2}, // the 102nd key
    {0x2A, false, 0x10, 0xA0}, // Left Shift, generic in raw input
    {0x36, false, 0x10, 0xA1}, // Right Shift
    {0x1D, false, 0x11, 0xA2}, // Left Ctrl
    {0x1D, true, 0x11, 0xA3},  // Right Ctrl
    {0x38, false, 0x12, 0xA4}, // Left Alt
    {0x38, true, 0x12, 0xA5},  // Right Alt (AltGr)
    {0x2A, true, 0xFF, 0xFF},  // the fake Shift before an extended key stays fake
    {0x35, true, 0x6F, 0x6F},  // keypad / (E0 35) is not the slash key
    {0x1C, true, 0x0D, 0x0D},  // keypad Enter
    {0x48, true, 0x26, 0x26},  // Up
    {0x48, false, 0x68, 0x68}, // keypad 8 with Num Lock
    {0x48, false, 0x26, 0x26}, // keypad 8 without
    {0x3B, false, 0x70, 0x70}, // F1
    {0x01, false, 0x1B, 0x1B}, // Esc
    {0x39, false, 0x20, 0x20}, // Space
};

TEST(KeyPositions, ReportsNameTheUsLayoutsKeyForTheirPosition)
{
    for (const Position& p : kPositions) {
        EXPECT_EQ(VirtualKeyByPosition(p.makeCode, p.e0, p.delivered), p.expected)
            << std::hex << "make code 0x" << p.makeCode << (p.e0 ? " (E0)" : "") << ", delivered 0x" << p.delivered;
    }
}

TEST(KeyPositions, EveryTableCodeLeadsBackToItsPosition)
{
    for (std::uint16_t code = 0; code < 0x80; ++code) {
        for (bool e0 : {false, true}) {
            const std::uint16_t key = PositionVirtualKey(code, e0);
            if (key == 0) continue;
            std::uint16_t back = 0;
            bool backE0 = !e0;
            ASSERT_TRUE(PositionOfVirtualKey(key, &back, &backE0)) << std::hex << key;
            EXPECT_EQ(back, code) << std::hex << key;
            EXPECT_EQ(backE0, e0) << std::hex << key;
        }
    }
    std::uint16_t code = 0;
    bool e0 = false;
    EXPECT_TRUE(PositionOfVirtualKey(0xC0, &code, &e0));
    EXPECT_EQ(code, 0x29);
    EXPECT_FALSE(e0);
    EXPECT_FALSE(PositionOfVirtualKey(0x70, &code, &e0)); // F1: its code is its position already
    EXPECT_FALSE(PositionOfVirtualKey(0, &code, &e0));
}

TEST(KeyPositions, GenericModifierBindingsMatchEitherSide)
{
    struct Case {
        std::uint32_t bound;
        std::uint16_t delivered;
        bool matches;
    };
    const Case cases[] = {
        {0x10, 0xA0, true},  {0x10, 0xA1, true},  {0x11, 0xA2, true},  {0x11, 0xA3, true},
        {0x12, 0xA4, true},  {0x12, 0xA5, true},  {0xA0, 0xA0, true},  {0xA0, 0xA1, false},
        {0xA1, 0xA0, false}, {0x10, 0xA2, false}, {0x11, 0xA4, false}, {0x12, 0xA0, false},
        {0x10, 0x10, true},  {0x57, 0x57, true},  {0x57, 0x5A, false}, {0x10, 0x20, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BindingMatchesKey(c.bound, c.delivered), c.matches)
            << std::hex << "bound 0x" << c.bound << ", delivered 0x" << c.delivered;
    }
}

} // namespace
