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
#include "platform/input/input_events.h"
#include "platform/windows/win32.h"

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
        ASSERT_TRUE(TranslateInputEvent(key));  // takes the text waiting behind it
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        ASSERT_TRUE(TranslateInputEvent(key));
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
    for (int i = 0; i < 30; ++i) many += "abcdefghij0123456789";  // 600 keys, each repeated often
    struct Case {
        const char* name;
        std::string keys;
        bool oneMillisecond;  // every key of the burst carries the same time stamp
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

}  // namespace
