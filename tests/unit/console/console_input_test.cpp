#include "console/console_input.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"
#include "input/devices.h"
#include "platform/rawinput.h"
#include "platform/test_hooks.h"
#include "unit/console/console_test_support.h"
#include "unit/input/input_test_support.h"

namespace {

constexpr WPARAM kBack = 0x08;
constexpr WPARAM kEnter = 0x0D;
constexpr WPARAM kLeft = 0x25;
constexpr WPARAM kUp = 0x26;
constexpr WPARAM kRight = 0x27;
constexpr WPARAM kDown = 0x28;
constexpr WPARAM kDelete = 0x2E;
// The key the tests type with: F13 makes no character of its own (Windows' TranslateMessage would
// queue a letter key's), so the character a test queued is the only one.
constexpr WPARAM kTypingKey = 0x7C;

// The message is handed to the handler directly and never queued, so the queue holds only what a
// test posted itself. The 1 in lParam is a repeat count of one.
MSG KeyDown(WPARAM key)
{
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
    return msg;
}

// Serves both to clean the queue and to show a test what the text entry left in it. PeekMessageW
// returns at once when nothing waits, so the loop ends instead of blocking.
std::vector<MSG> TakeAll()
{
    std::vector<MSG> taken;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg);
    }
    return taken;
}

class ConsoleInput : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A character left over from an earlier test would otherwise be typed by the first key
        // pressed here.
        TakeAll();
        ClearConsoleBuffer();
        // Cleared separately because ResetConsoleInput keeps the history, as the History test
        // relies on.
        DevConsole.history.clear();
        ResetConsoleInput();
        DevConsole.open = true;
        Settings.kDevConsole = 0xC0;
        ResetInputDevices();
        ResetRawInput();
    }
    void TearDown() override
    {
        TakeAll();
        ClearConsoleBuffer();
        DevConsole.history.clear();
        ResetConsoleInput();
        DevConsole.open = false;
    }

    // A key that types: its character is waiting in the queue when the text entry looks for it.
    static void Type(wchar_t character, WPARAM key = kTypingKey)
    {
        PostMessageW(nullptr, WM_CHAR, static_cast<WPARAM>(character), 1);
        HandleConsoleKey(KeyDown(key));
    }
    static void Type(const std::wstring& text)
    {
        for (wchar_t c : text) {
            Type(c);
        }
    }
    static void Press(WPARAM key) { HandleConsoleKey(KeyDown(key)); }
};

TEST_F(ConsoleInput, InsertAtTheCursor)
{
    // The cursor goes 2, then 1 after Left; the c lands at index 1 and moves the cursor back to 2.
    Type(L"ab");
    Press(kLeft);
    Type(L'c');
    EXPECT_EQ(DevConsole.input, L"acb");
    EXPECT_EQ(DevConsole.cursor, 2);
}

TEST_F(ConsoleInput, Editing)
{
    // Keys are pressed in order after the text is typed. Several rows push past an end of the
    // line: Left at 0, Right or Delete at the end and Backspace at the start change nothing.
    const struct {
        const wchar_t* typed;
        std::vector<WPARAM> keys;
        const wchar_t* input;
        std::int32_t cursor;
    } rows[] = {
        {L"abc", {kBack}, L"ab", 2},
        {L"abc", {kLeft, kBack}, L"ac", 1},
        {L"abc", {kLeft, kLeft, kLeft, kBack}, L"abc", 0},
        {L"abc", {kLeft, kLeft, kLeft, kLeft}, L"abc", 0},
        {L"abc", {kRight}, L"abc", 3},
        {L"abc", {kDelete}, L"abc", 3},
        {L"abc", {kLeft, kLeft, kDelete}, L"ac", 1},
        {L"abc", {kLeft, kLeft, kLeft, kDelete, kDelete, kDelete, kDelete}, L"", 0},
        {L"", {kBack, kDelete, kLeft, kRight}, L"", 0},
    };
    for (const auto& row : rows) {
        ResetConsoleInput();
        Type(row.typed);
        for (WPARAM key : row.keys) {
            Press(key);
        }
        EXPECT_EQ(DevConsole.input, row.input) << row.typed;
        EXPECT_EQ(DevConsole.cursor, row.cursor) << row.typed;
    }
}

TEST_F(ConsoleInput, SubmitEchoesRunsAndResets)
{
    Type(L"help");
    // Set away from their reset values, so the checks below prove that submitting resets the
    // blink.
    DevConsole.blinkOn = true;
    DevConsole.blinkTimer = 0.4;
    Press(kEnter);
    ASSERT_EQ(DevConsole.history.size(), 1u);
    EXPECT_EQ(DevConsole.history[0], L"help");
    const auto answers = ConsoleAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, L">> help");
    EXPECT_EQ(answers[0].level, 5);
    EXPECT_EQ(answers[1].text, L"I haven't implemented this command yet...");
    EXPECT_TRUE(DevConsole.input.empty());
    EXPECT_EQ(DevConsole.cursor, 0);
    // One past the only entry, which makes the next Up recall the newest line.
    EXPECT_EQ(DevConsole.historyIndex, 1);
    EXPECT_FALSE(DevConsole.blinkOn);
    EXPECT_EQ(DevConsole.blinkTimer, 0.0);
}

TEST_F(ConsoleInput, BlankLinesAreNotSubmitted)
{
    for (const wchar_t* line : {L"", L"   "}) {
        ResetConsoleInput();
        Type(line);
        Press(kEnter);
        // The refused line stays as typed, spaces included, instead of being cleared.
        EXPECT_EQ(DevConsole.input, line);
        EXPECT_TRUE(DevConsole.history.empty());
        EXPECT_TRUE(ConsoleAnswers().empty());
    }
}

TEST_F(ConsoleInput, History)
{
    for (const wchar_t* line : {L"one", L"two", L"three"}) {
        Type(line);
        Press(kEnter);
    }
    Press(kUp); // right after a submission: the newest
    EXPECT_EQ(DevConsole.input, L"three");
    EXPECT_EQ(DevConsole.cursor, 5);
    Press(kUp);
    Press(kUp);
    EXPECT_EQ(DevConsole.input, L"one");
    Press(kUp); // from the oldest: round to the newest
    EXPECT_EQ(DevConsole.input, L"three");
    Press(kDown); // from the newest: round to the oldest
    EXPECT_EQ(DevConsole.input, L"one");
    Press(kDown);
    EXPECT_EQ(DevConsole.input, L"two");

    ResetConsoleInput();
    Press(kDown); // right after a reset: the oldest
    EXPECT_EQ(DevConsole.input, L"one");

    // Recalled lines are edited as typed ones, and duplicates are kept.
    Type(L'!');
    Press(kEnter);
    Type(L"three");
    Press(kEnter);
    ASSERT_EQ(DevConsole.history.size(), 5u);
    EXPECT_EQ(DevConsole.history[3], L"one!");
    EXPECT_EQ(DevConsole.history[4], L"three");
}

TEST_F(ConsoleInput, UpAndDownWithoutHistoryDoNothing)
{
    Type(L"x");
    Press(kUp);
    Press(kDown);
    EXPECT_EQ(DevConsole.input, L"x");
}

TEST_F(ConsoleInput, TheConsoleKeyNeverTypes)
{
    PostMessageW(nullptr, WM_CHAR, L'`', 1);
    Press(0xC0);
    EXPECT_TRUE(DevConsole.input.empty());
    // Its character was not taken from the queue either.
    const auto left = TakeAll();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, WM_CHAR);
}

TEST_F(ConsoleInput, OnlyPrintableCharactersAreTyped)
{
    const struct {
        wchar_t character;
        bool typed;
    } rows[] = {
        {0x01, false}, {0x09, false}, {0x1B, false}, {0x1F, false},  {0x20, true},   {0x7E, true},    {0x7F, false},
        {0x80, false}, {0x9F, false}, {0xA0, true},  {0xA7, true},   {0xE9, true},   {0xEA, true},    {0xFC, true},
        {0xFF, true},  {0x100, true}, {0x416, true}, {0x20AC, true}, {0xFFFD, true}, {0xD83D, false}, {0xDE00, false},
    };
    for (const auto& row : rows) {
        ResetConsoleInput();
        Type(row.character);
        EXPECT_EQ(DevConsole.input.size(), row.typed ? 1u : 0u) << std::hex << static_cast<int>(row.character);
        EXPECT_EQ(DevConsole.cursor, row.typed ? 1 : 0);
    }
}

// A character above U+FFFF comes as two WM_CHAR, high half first: the line takes it whole (the pair
// where wchar_t has 16 bits, one character where it has 32), and the cursor, Backspace and Delete step
// over it as over one character.
TEST_F(ConsoleInput, SurrogatePairsAreTypedWhole)
{
    const std::wstring smile = sizeof(wchar_t) >= 4
                                   ? std::wstring(1, static_cast<wchar_t>(0x1F600))
                                   : std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const auto units = static_cast<std::int32_t>(smile.size());
    PostMessageW(nullptr, WM_CHAR, 0xD83D, 1);
    PostMessageW(nullptr, WM_CHAR, 0xDE00, 1);
    Press(kTypingKey);
    EXPECT_EQ(DevConsole.input, smile);
    EXPECT_EQ(DevConsole.cursor, units);
    Type(L'x');
    Press(kLeft);
    Press(kLeft);
    EXPECT_EQ(DevConsole.cursor, 0);
    Press(kRight);
    EXPECT_EQ(DevConsole.cursor, units);
    Press(kRight);
    Press(kBack);
    EXPECT_EQ(DevConsole.input, smile);
    Press(kBack);
    EXPECT_EQ(DevConsole.input, L"");
    Type(L'y');
    PostMessageW(nullptr, WM_CHAR, 0xD83D, 1);
    PostMessageW(nullptr, WM_CHAR, 0xDE00, 1);
    Press(kTypingKey);
    Press(kLeft);
    Press(kDelete);
    EXPECT_EQ(DevConsole.input, L"y");
    EXPECT_EQ(DevConsole.cursor, 1);
    // A high half followed by a character of its own: the half is dropped, the character typed.
    PostMessageW(nullptr, WM_CHAR, 0xD83D, 1);
    PostMessageW(nullptr, WM_CHAR, L'z', 1);
    Press(kTypingKey);
    EXPECT_EQ(DevConsole.input, L"yz");
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(ConsoleInput, OnlyACharacterMessageTypes)
{
    // No message waiting: nothing typed.
    Press(kTypingKey);
    EXPECT_TRUE(DevConsole.input.empty());
    // Some other message: taken, dispatched, nothing typed.
    PostMessageW(nullptr, WM_KEYUP, 0x41, 1);
    Press(kTypingKey);
    EXPECT_TRUE(DevConsole.input.empty());
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(ConsoleInput, AQuitMessageTakenWhileTypingStillEndsTheLoop)
{
    PostQuitMessage(3);
    Press(kTypingKey);
    const auto left = TakeAll();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, WM_QUIT);
    EXPECT_EQ(left[0].wParam, 3u);
}

TEST_F(ConsoleInput, AKeyReleaseTakenWhileTypingStillReachesTheRecords)
{
    keyboard.kForward.code = 0x57;
    keyboard.kForward.state = Held;
    RAWINPUT release{};
    release.header.dwType = RIM_TYPEKEYBOARD;
    release.data.keyboard.VKey = 0x57;
    release.data.keyboard.Message = WM_KEYUP;
    PostMessageW(nullptr, WM_INPUT, 0, reinterpret_cast<LPARAM>(StoreRawInputReport(release)));
    Press(0x70); // F1 types nothing; the text entry takes the next message to look for a character
    EXPECT_EQ(keyboard.kForward.state, Released);
    EXPECT_TRUE(DevConsole.input.empty());
}

TEST_F(ConsoleInput, VeryLongLine)
{
    const std::wstring line(10000, L'q');
    Type(line);
    EXPECT_EQ(DevConsole.input, line);
    EXPECT_EQ(DevConsole.cursor, 10000);
    Press(kEnter);
    const auto answers = ConsoleAnswers();
    ASSERT_EQ(answers.size(), 2u);
    // An unknown command is quoted in full, so the answer also shows that no part of the long line
    // was cut.
    EXPECT_EQ(answers[1].text, L"Unrecognized command: '" + line + L"'");
}

TEST_F(ConsoleInput, CursorOutsideTheLineIsBroughtBack)
{
    DevConsole.input = L"ab";
    // Cursor 40 is brought back to 2, the end of "ab", so the c is appended. Further down, -3
    // becomes 0, where Backspace has nothing to remove.
    DevConsole.cursor = 40;
    Type(L'c');
    EXPECT_EQ(DevConsole.input, L"abc");
    DevConsole.cursor = -3;
    Press(kBack);
    EXPECT_EQ(DevConsole.input, L"abc");
    EXPECT_EQ(DevConsole.cursor, 0);
}

} // namespace
