// Typing into the open console through the platform's own messages: SDL key and text events become
// key-downs and characters, drained as the main loop drains them. Fast typing (many keys in one
// millisecond, more keys than one frame usually sees) loses and reorders nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "console/console_buffer.h"
#include "console/console_input.h"
#include "input/devices.h"
#include "platform/linux/rawinput/input_events.h"
#include "platform/linux/win32/sdl_window.h"
#include "platform/win32.h"

namespace {

class ConsoleTyping : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        Drain();
        DevConsole = DevConsoleRecord{};
        DevConsole.enabled = true;
        DevConsole.open = true;
    }
    void TearDown() override
    {
        Drain();
        DevConsole = DevConsoleRecord{};
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    static void Drain()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // One press of a letter or digit key as SDL reports it: the key-down, its text, the key-up.
    static void Press(char c, Uint32 timestamp)
    {
        SDL_Scancode code = c >= 'a' && c <= 'z' ? static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'))
                            : c == '0'           ? SDL_SCANCODE_0
                                                 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.timestamp = timestamp;
        text.text.text[0] = c;
        ASSERT_EQ(SDL_PushEvent(&text), 1);
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.timestamp = timestamp;
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = code;
        ASSERT_TRUE(QueueInputEvent(key)); // takes the text waiting behind it
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        ASSERT_TRUE(QueueInputEvent(key));
    }

    // The main loop's drain: key-downs to the input layer (and so to the text entry), then every
    // message translated and dispatched.
    static void MainLoopDrain()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_INPUT || msg.message == WM_KEYDOWN) HandleInputMessage(msg);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
};

TEST_F(ConsoleTyping, BurstsOfKeysArriveWholeAndInOrder)
{
    std::string many;
    for (int i = 0; i < 30; ++i) many += "abcdefghij0123456789"; // 600 keys, each repeated often
    struct Case {
        const char* name;
        std::string keys;
        bool oneMillisecond; // every key of the burst carries the same time stamp
    } cases[] = {
        {"apart", "spawn cube 3", false},
        {"same key twice at once", "aab", true},
        {"repeats within a millisecond", "abab", true},
        {"a long burst in one frame", many, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevConsole.input.clear();
        DevConsole.cursor = 0;
        Uint32 time = 5000;
        for (char key : c.keys) {
            Press(key == ' ' ? 'x' : key, c.oneMillisecond ? time : time++);
        }
        MainLoopDrain();
        std::string expected = c.keys;
        for (char& ch : expected)
            if (ch == ' ') ch = 'x';
        EXPECT_EQ(DevConsole.input, std::wstring(expected.begin(), expected.end()));
        EXPECT_EQ(DevConsole.cursor, static_cast<std::int32_t>(expected.size()));
    }
}

// A key as SDL reports it, with the text that follows it directly (none for nullptr).
void Key(SDL_Scancode code, bool down, Uint32 timestamp, const char* text = nullptr)
{
    if (text != nullptr) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.timestamp = timestamp;
        std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&typed), 1);
    }
    SDL_Event key{};
    key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    key.key.timestamp = timestamp;
    key.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.scancode = code;
    ASSERT_TRUE(QueueInputEvent(key));
}

// Text that came without a key-down of its own, as an input method commits it.
void Text(const char* text, Uint32 timestamp)
{
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.timestamp = timestamp;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    ASSERT_TRUE(QueueInputEvent(typed));
}

TEST_F(ConsoleTyping, AltGrTypesWhereTheLayoutHasItAndRightAltStaysAltElsewhere)
{
    const struct {
        bool altGr;
        const wchar_t* typed;
    } rows[] = {{true, L"x@y"}, {false, L"xy"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.altGr ? "AltGr layout" : "Alt layout");
        SetRightAltIsAltGr(row.altGr);
        DevConsole.input.clear();
        DevConsole.cursor = 0;
        Key(SDL_SCANCODE_X, true, 100, "x");
        Key(SDL_SCANCODE_X, false, 101);
        Key(SDL_SCANCODE_RALT, true, 102);
        Key(SDL_SCANCODE_Q, true, 103, "@");
        Key(SDL_SCANCODE_Q, false, 104);
        Key(SDL_SCANCODE_RALT, false, 105);
        Key(SDL_SCANCODE_Y, true, 106, "y");
        Key(SDL_SCANCODE_Y, false, 107);
        MainLoopDrain();
        EXPECT_EQ(DevConsole.input, row.typed);
    }
    SetRightAltIsAltGr(false);
}

TEST_F(ConsoleTyping, TextWithoutAKeyOfItsOwnIsTyped)
{
    DevConsole.input.clear();
    DevConsole.cursor = 0;
    Key(SDL_SCANCODE_A, true, 200, "a");
    Key(SDL_SCANCODE_A, false, 201);
    // An input method's commit: after its key-down was consumed, and several characters at once.
    Key(SDL_SCANCODE_N, true, 202);
    Key(SDL_SCANCODE_N, false, 203);
    Text("\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC", 204); // é日本
    Key(SDL_SCANCODE_B, true, 205, "b");
    MainLoopDrain();
    EXPECT_EQ(DevConsole.input, L"a\u00e9\u65e5\u672cb");
    EXPECT_EQ(DevConsole.cursor, 5);
}

TEST_F(ConsoleTyping, TheKeyWithoutTextNeverTypes)
{
    SetKeyWithoutText(0xC0);
    DevConsole.input.clear();
    DevConsole.cursor = 0;
    Key(SDL_SCANCODE_A, true, 300, "a");
    Key(SDL_SCANCODE_GRAVE, true, 301, "`"); // what the key types on a US layout
    Key(SDL_SCANCODE_GRAVE, false, 302);
    Key(SDL_SCANCODE_B, true, 303, "b");
    MainLoopDrain();
    EXPECT_EQ(DevConsole.input, L"ab");
    // The key's text is dropped in the layer, not only by the console: nothing is left queued.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) EXPECT_NE(msg.message, WM_CHAR);
    SetKeyWithoutText(0);
}

} // namespace
