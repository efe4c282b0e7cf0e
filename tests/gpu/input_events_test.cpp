// The input layer on a real window: SDL events become raw-input reports and key messages, in the
// order and with the values the system's code reads; real X input (xdotool) takes the same road.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "input/bindings.h"
#include "input/devices.h"
#include "platform/linux/rawinput/input_events.h"
#include "platform/rawinput.h"
#include "platform/linux/win32/sdl_window.h"
#include "platform/test_hooks.h"
#include "platform/xinput.h"
#include "unit/input/input_test_support.h"

namespace {

// The tests take their messages straight off the queue and never dispatch them, so this procedure
// adds nothing of its own and leaves whatever is sent to the window to the default handling.
LRESULT TestProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Reuses a window that already exists, whichever suite made it, and registers the class and
// creates one only when there is none. The result may be null when creation fails, so
// SetUpTestSuite checks it.
HWND OpenWindow()
{
    if (TheWindow() != nullptr) {
        return TheWindow();
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TestProcedure;
    windowClass.lpszClassName = L"InputEventsTest";
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, L"InputEventsTest", L"Input events", WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                           nullptr, nullptr);
}

// Everything queued now, window-system messages (focus and the like) left out.
std::vector<MSG> Drain()
{
    std::vector<MSG> messages;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The range from WM_KEYDOWN to WM_SYSCHAR takes in key-downs, key-ups, characters and
        // their system forms. PM_REMOVE has already taken the message off the queue, so what fails
        // this test is dropped for good. Nothing is translated here: a WM_CHAR turns up only if
        // the caller ran TranslateMessage beforehand.
        if (msg.message == WM_INPUT || (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR)) {
            messages.push_back(msg);
        }
    }
    return messages;
}

// The lParam of a WM_INPUT message is the handle of its report, so this must be given no other
// kind of message. Several tests drain the whole queue first and read the reports afterwards,
// which needs a handle to stay readable after later messages have been taken.
RAWINPUT ReadReport(const MSG& msg)
{
    RAWINPUT report{};
    UINT size = sizeof report;
    const UINT read =
        GetRawInputData(reinterpret_cast<HRAWINPUT>(msg.lParam), RID_INPUT, &report, &size, sizeof(RAWINPUTHEADER));
    // GetRawInputData returns -1 as an unsigned value on failure. A fatal assertion cannot be used
    // in a function that returns a value, so a failure is recorded and the caller goes on with
    // whatever the report holds.
    EXPECT_NE(read, static_cast<UINT>(-1));
    return report;
}

// Takes the event by value because SDL_PushEvent wants a pointer to a non-const event; SDL queues
// its own copy. A result of 0 means an event filter dropped it and a negative one an error, so
// only 1 passes. A failed assertion leaves this function alone, not the test that called it.
void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Queues one key event and, when text is given, an SDL_TEXTINPUT right behind it, the order in
// which SDL reports a typed key. Only the scancode is filled in, the keycode stays zero, so what
// the tests expect has to come from the scancode and the text.
void PushKey(SDL_Scancode scancode, bool down, bool repeat = false, const char* text = nullptr)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.timestamp = SDL_GetTicks();
    Push(event);
    if (text != nullptr) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
        Push(typed);
    }
}

// Holds one window for the whole suite and gives each test a fresh raw-input registration, a
// drained queue and reset input devices. Tests push SDL events, drain the resulting messages and
// compare them, or pass the reports on to HandleInputMessage.
class InputEvents : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        window_ = OpenWindow();
        ASSERT_NE(window_, nullptr);
        // Under Xvfb without a window manager SDL gives the window the focus itself; a busy
        // machine may take a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (GetFocus() != window_ && std::chrono::steady_clock::now() < deadline) {
            // The focus arrives as an event too, so the queue has to be pumped while waiting;
            // sleeping alone would never see it.
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void SetUp() override
    {
        // The old registration goes before the new one is made, and the drain follows so that a
        // test which counts messages does not count leftovers of the one before.
        ResetRawInput();
        Register();
        Drain();
        ResetInputDevices();
    }
    void TearDown() override
    {
        // Some tests end with Left Alt or Left Ctrl still down. A modifier left held would turn
        // the next test's keys into system keys or control characters, so both are released and
        // the events pumped through before the next test starts.
        Release(SDL_SCANCODE_LALT);
        Release(SDL_SCANCODE_LCTRL);
        Drain();
    }
    static void Register()
    {
        // Usage page 1 holds the mouse (2), keyboard (6), gamepad (5) and joystick (4). Only the
        // mouse has RIDEV_NOLEGACY: the keyboard keeps its ordinary messages, which is why the
        // tests expect two messages for each key event, the WM_INPUT first and the key message
        // after it.
        const RAWINPUTDEVICE devices[] = {
            {1, 2, RIDEV_NOLEGACY, window_}, {1, 6, 0, window_}, {1, 5, 0, window_}, {1, 4, 0, window_}};
        ASSERT_TRUE(RegisterRawInputDevices(devices, 4, sizeof(RAWINPUTDEVICE)));
    }
    static void Release(SDL_Scancode scancode) { PushKey(scancode, false); }

    static HWND window_;
};

HWND InputEvents::window_ = nullptr;

TEST_F(InputEvents, KeyDownGivesTheReportTheMessageAndItsCharacter)
{
    PushKey(SDL_SCANCODE_A, true, false, "a");
    PushKey(SDL_SCANCODE_A, false);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, WM_INPUT);
    RAWINPUT report = ReadReport(msg);
    EXPECT_EQ(report.header.dwType, RIM_TYPEKEYBOARD);
    EXPECT_EQ(report.data.keyboard.VKey, 0x41);
    EXPECT_EQ(report.data.keyboard.Message, WM_KEYDOWN);

    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 0x41u);
    EXPECT_EQ(static_cast<std::uint32_t>(msg.lParam) & 0xFFFF, 1u) << "repeat count";
    TranslateMessage(&msg);

    // The character comes next, ahead of the key-up already queued.
    MSG character{};
    ASSERT_TRUE(PeekMessageW(&character, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(character.message, WM_CHAR);
    EXPECT_EQ(character.wParam, static_cast<WPARAM>(L'a'));

    // A second translation of the same key-down types nothing more.
    TranslateMessage(&msg);
    // Exactly two messages remain, the report and the message of the key-up. A second WM_CHAR from
    // the repeated translation would make three.
    const auto rest = Drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].message, WM_INPUT);
    EXPECT_EQ(ReadReport(rest[0]).data.keyboard.Message, WM_KEYUP);
    // Compared for equality and not as a mask, so this also shows that A carries no extended-key
    // flag.
    EXPECT_EQ(ReadReport(rest[0]).data.keyboard.Flags, RI_KEY_BREAK);
    EXPECT_EQ(rest[1].message, WM_KEYUP);
    EXPECT_NE(static_cast<std::uint32_t>(rest[1].lParam) & 0x80000000u, 0u) << "transition bit";
}

TEST_F(InputEvents, VirtualKeyCodes)
{
    // The raw report tells left from right, while the key message carries the neutral code: Right
    // Shift is 0xA1 in the report and 0x10 in wParam. The extended mark is checked in both places,
    // as RI_KEY_E0 in the report and as bit 24 of lParam in the message.
    const struct {
        SDL_Scancode scancode;
        USHORT raw;
        WPARAM legacy;
        bool extended;
    } rows[] = {
        {SDL_SCANCODE_ESCAPE, 0x1B, 0x1B, false},
        {SDL_SCANCODE_GRAVE, 0xC0, 0xC0, false},
        {SDL_SCANCODE_LSHIFT, 0xA0, 0x10, false},
        {SDL_SCANCODE_RSHIFT, 0xA1, 0x10, false},
        {SDL_SCANCODE_RCTRL, 0xA3, 0x11, true},
        {SDL_SCANCODE_SPACE, 0x20, 0x20, false},
        {SDL_SCANCODE_F1, 0x70, 0x70, false},
        {SDL_SCANCODE_F24, 0x87, 0x87, false},
        {SDL_SCANCODE_KP_0, 0x60, 0x60, false},
        {SDL_SCANCODE_KP_9, 0x69, 0x69, false},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x6F, true},
        {SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D, true},
        {SDL_SCANCODE_UP, 0x26, 0x26, true},
        {SDL_SCANCODE_DELETE, 0x2E, 0x2E, true},
        {SDL_SCANCODE_0, 0x30, 0x30, false},
        {SDL_SCANCODE_Z, 0x5A, 0x5A, false},
        {SDL_SCANCODE_APOSTROPHE, 0xDE, 0xDE, false},
        {SDL_SCANCODE_SEMICOLON, 0xBA, 0xBA, false},
        {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0xE2, false},
        {SDL_SCANCODE_LGUI, 0x5B, 0x5B, true},
        {SDL_SCANCODE_RGUI, 0x5C, 0x5C, true},
    };
    for (const auto& row : rows) {
        PushKey(row.scancode, true);
        PushKey(row.scancode, false);
        const auto messages = Drain();
        // A press and a release give a report and a message each, so four in all; the first two
        // belong to the press.
        ASSERT_EQ(messages.size(), 4u) << row.raw;
        const RAWINPUT report = ReadReport(messages[0]);
        EXPECT_EQ(report.data.keyboard.VKey, row.raw);
        EXPECT_EQ((report.data.keyboard.Flags & RI_KEY_E0) != 0, row.extended) << row.raw;
        EXPECT_EQ(messages[1].message, WM_KEYDOWN) << row.raw;
        EXPECT_EQ(messages[1].wParam, row.legacy) << row.raw;
        EXPECT_EQ((static_cast<std::uint32_t>(messages[1].lParam) >> 24 & 1) != 0, row.extended) << row.raw;
    }
    // A key without a virtual-key code gives nothing.
    PushKey(SDL_SCANCODE_KP_HEXADECIMAL, true);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(InputEvents, AltMakesSystemKeys)
{
    // The steps form one sequence and cannot be reordered: a modifier pressed in one row stays
    // down for the rows after it until its own release. The same release of Left Alt is a system
    // key-up when Alt was pressed alone and a plain one after Alt+A.
    const struct {
        SDL_Scancode scancode;
        bool down;
        UINT message;
    } steps[] = {
        // Alt alone: system down and up.
        {SDL_SCANCODE_LALT, true, WM_SYSKEYDOWN},
        {SDL_SCANCODE_LALT, false, WM_SYSKEYUP},
        // Alt+A: system keys; Alt released after it is a plain key-up.
        {SDL_SCANCODE_LALT, true, WM_SYSKEYDOWN},
        {SDL_SCANCODE_A, true, WM_SYSKEYDOWN},
        {SDL_SCANCODE_A, false, WM_SYSKEYUP},
        {SDL_SCANCODE_LALT, false, WM_KEYUP},
        // Ctrl+Alt+A is no system key.
        {SDL_SCANCODE_LCTRL, true, WM_KEYDOWN},
        {SDL_SCANCODE_RALT, true, WM_KEYDOWN},
        {SDL_SCANCODE_A, true, WM_KEYDOWN},
        {SDL_SCANCODE_A, false, WM_KEYUP},
        {SDL_SCANCODE_RALT, false, WM_KEYUP},
        {SDL_SCANCODE_LCTRL, false, WM_KEYUP},
        // F10 alone.
        {SDL_SCANCODE_F10, true, WM_SYSKEYDOWN},
        {SDL_SCANCODE_F10, false, WM_SYSKEYUP},
    };
    int step = 0;
    for (const auto& s : steps) {
        PushKey(s.scancode, s.down);
        const auto messages = Drain();
        // Each step is drained before the next is pushed, so its report and its message stand
        // alone, and both must carry the same message code.
        ASSERT_EQ(messages.size(), 2u) << "step " << step;
        EXPECT_EQ(ReadReport(messages[0]).data.keyboard.Message, s.message) << "step " << step;
        EXPECT_EQ(messages[1].message, s.message) << "step " << step;
        ++step;
    }
    // The records ignore system keys: Left Alt never changes.
    ResetInputDevices();
    PushKey(SDL_SCANCODE_LALT, true);
    for (const MSG& msg : Drain()) {
        if (msg.message == WM_INPUT) {
            HandleInputMessage(msg);
        }
    }
    EXPECT_EQ(keyboard.leftAlt.state, Up);
}

TEST_F(InputEvents, AutoRepeat)
{
    // Binds the forward key to the virtual-key code of W, so that the reports below reach this
    // record.
    keyboard.kForward.code = 0x57;
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_W, true, true);
    PushKey(SDL_SCANCODE_W, true, true);
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 6u);
    // Reports sit at the even indices and key messages at the odd ones: the first press is 0 and
    // 1, the repeats are 2 and 3, then 4 and 5. Bit 30 of lParam says the key was already down, so
    // it is clear for the first press and set for both repeats.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadReport(messages[2 * i]).data.keyboard.Message, WM_KEYDOWN);
        EXPECT_EQ(messages[2 * i + 1].message, WM_KEYDOWN);
        const bool wasDown = (static_cast<std::uint32_t>(messages[2 * i + 1].lParam) >> 30 & 1) != 0;
        EXPECT_EQ(wasDown, i > 0) << "repeat " << i;
    }
    HandleInputMessage(messages[0]);
    // Ending the frame between the first press and the repeats is what lets the key count as held;
    // the two repeats then arrive in a later frame and must not make it a new press.
    EndKeyboardFrame();
    HandleInputMessage(messages[2]);
    HandleInputMessage(messages[4]);
    EXPECT_EQ(keyboard.kForward.state, Held) << "repeats leave a held key held";
    // TearDown releases only Alt and Ctrl, so W is let go here.
    PushKey(SDL_SCANCODE_W, false);
    Drain();
}

TEST_F(InputEvents, CharactersOfKeysWithoutText)
{
    // Keys without text must still type their control character, or nothing for F5. Given text is
    // decoded from UTF-8 to UTF-16, one WM_CHAR for each unit: D0 B6 gives 0x436, while F0 9F 98
    // 80 is U+1F600, which leaves 0xF600 after taking off 0x10000 and splits into 0xD83D and
    // 0xDE00.
    const struct {
        SDL_Scancode scancode;
        const char* text;
        std::vector<WPARAM> characters;
    } rows[] = {
        {SDL_SCANCODE_RETURN, nullptr, {0x0D}},
        {SDL_SCANCODE_BACKSPACE, nullptr, {0x08}},
        {SDL_SCANCODE_ESCAPE, nullptr, {0x1B}},
        {SDL_SCANCODE_TAB, nullptr, {0x09}},
        {SDL_SCANCODE_F5, nullptr, {}},
        {SDL_SCANCODE_A, "\xD0\xB6", {0x436}},                  // a Cyrillic layout
        {SDL_SCANCODE_A, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}}, // beyond 16 bits: a surrogate pair
        {SDL_SCANCODE_A, "\xFF\xFE", {}},                       // invalid UTF-8
    };
    for (const auto& row : rows) {
        PushKey(row.scancode, true, false, row.text);
        auto messages = Drain();
        // The text event adds no message of its own. It shows only once the key-down, at index 1,
        // has been translated, and the key-up is pushed after that so the next drain holds nothing
        // but characters.
        ASSERT_EQ(messages.size(), 2u);
        TranslateMessage(&messages[1]);
        std::vector<WPARAM> characters;
        for (const MSG& msg : Drain()) {
            EXPECT_EQ(msg.message, WM_CHAR);
            characters.push_back(msg.wParam);
        }
        EXPECT_EQ(characters, row.characters) << row.scancode;
        PushKey(row.scancode, false);
        Drain();
    }
    // Ctrl+C types the control character 3.
    PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(SDL_SCANCODE_C, true);
    auto messages = Drain();
    ASSERT_EQ(messages.size(), 4u);
    // Index 3 is the key-down of C, after the two messages of Ctrl and the report of C. No text
    // was pushed, so the character must come from the key and the modifier: 0x43 with only its low
    // five bits kept is 3.
    TranslateMessage(&messages[3]);
    const auto typed = Drain();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].wParam, 3u);
    PushKey(SDL_SCANCODE_C, false);
}

TEST_F(InputEvents, Mouse)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 12;
    event.motion.yrel = -7;
    Push(event);
    // SDL_Event is a union, so it is cleared between kinds of event; the motion fields would
    // otherwise show through as button fields.
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    Push(event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_RIGHT;
    Push(event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_X1;
    Push(event);
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -2;
    event.wheel.preciseY = -2.0f;
    Push(event);
    event.wheel.y = 1;
    event.wheel.preciseY = 1.0f;
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Push(event);
    // Clearing the event also takes off the flipped direction, which would otherwise carry over to
    // the horizontal wheel.
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = 1;
    event.wheel.preciseX = 1.0f;
    Push(event);

    const auto messages = Drain();
    // One motion, three button events and three wheel events, each giving one report in the order
    // pushed.
    ASSERT_EQ(messages.size(), 7u);
    std::vector<RAWMOUSE> reports;
    for (const MSG& msg : messages) {
        const RAWINPUT report = ReadReport(msg);
        EXPECT_EQ(report.header.dwType, RIM_TYPEMOUSE);
        reports.push_back(report.data.mouse);
    }
    EXPECT_EQ(reports[0].lLastX, 12);
    EXPECT_EQ(reports[0].lLastY, -7);
    EXPECT_EQ(reports[0].usButtonFlags, 0);
    EXPECT_EQ(reports[1].usButtonFlags, RI_MOUSE_LEFT_BUTTON_DOWN);
    EXPECT_EQ(reports[2].usButtonFlags, RI_MOUSE_RIGHT_BUTTON_UP);
    EXPECT_EQ(reports[3].usButtonFlags, RI_MOUSE_BUTTON_4_DOWN);
    EXPECT_EQ(reports[4].usButtonFlags, RI_MOUSE_WHEEL);
    // The button data is an unsigned field holding a signed distance, 120 for each notch, hence
    // the cast: two notches down are -240. One notch up, flipped, becomes -120.
    EXPECT_EQ(static_cast<std::int16_t>(reports[4].usButtonData), -240);
    EXPECT_EQ(static_cast<std::int16_t>(reports[5].usButtonData), -120) << "flipped";
    EXPECT_EQ(reports[6].usButtonFlags, RI_MOUSE_HWHEEL);
    EXPECT_EQ(static_cast<std::int16_t>(reports[6].usButtonData), 120);

    for (const MSG& msg : messages) {
        HandleInputMessage(msg);
    }
    EXPECT_EQ(mouse.x.value, 12.0f);
    // The vertical movements add up, -240 and -120 making -360. The 120 of the horizontal wheel is
    // not counted in.
    EXPECT_EQ(mouse.wheel.value, -360.0f);
    EXPECT_EQ(mouse.left.state, Pressed);
    // The right button was never pressed here, yet its release is still recorded.
    EXPECT_EQ(mouse.right.state, Released);
}

TEST_F(InputEvents, WithoutRegistrationOnlyLegacyKeyMessages)
{
    // Undoes the registration SetUp made. The key-down then gives only its WM_KEYDOWN, one message
    // where the other tests get two, and the motion gives no report at all.
    ResetRawInput();
    PushKey(SDL_SCANCODE_B, true, false, "b");
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 3;
    Push(motion);
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_KEYDOWN);
    PushKey(SDL_SCANCODE_B, false);
}

TEST_F(InputEvents, BurstOfTenThousandEventsInOneDrain)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 1;
    event.motion.yrel = 2;
    // All the events are queued before the first message is read, so the count below also shows
    // that neighbouring motions are neither merged nor dropped.
    for (int i = 0; i < 10000; ++i) {
        Push(event);
    }
    int reports = 0;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_INPUT) {
            // Each report is handled as soon as it is taken, the way a main loop does it, and not
            // gathered first as Drain would.
            ASSERT_EQ(HandleInputMessage(msg), 0);
            ++reports;
        }
    }
    // The frame has to be ended before the deltas are read. They sum the whole burst: 10000 times
    // 1 across and 10000 times 2 down, both exact in a float.
    EndMouseFrame();
    EXPECT_EQ(reports, 10000);
    EXPECT_EQ(mouse.x.delta, 10000.0f);
    EXPECT_EQ(mouse.y.delta, 20000.0f);
}

TEST_F(InputEvents, EveryKeyOfABurstKeepsItsCharacter)
{
    // All of them are pumped into the queue before the first is translated.
    for (int i = 0; i < 1000; ++i) {
        // The scancodes of the letters run on from A in alphabetical order, so the same offset
        // picks both the key and its text.
        const char text[2] = {static_cast<char>('a' + i % 26), '\0'};
        PushKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26), true, false, text);
        PushKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26), false);
    }
    std::wstring typed;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_CHAR) {
            typed.push_back(static_cast<wchar_t>(msg.wParam));
        }
        // Translating every message is harmless, since only key-downs produce characters. The
        // WM_CHAR it creates is picked up by a later turn of this same loop.
        TranslateMessage(&msg);
    }
    ASSERT_EQ(typed.size(), 1000u);
    EXPECT_EQ(typed.substr(0, 3), L"abc");
    // The last three letters are those of i = 997 to 999. 997 is 38 times 26 plus 9, and offset 9
    // from 'a' is 'j'. A lost or misplaced character would shift them.
    EXPECT_EQ(typed.substr(997), L"jkl");
}

TEST_F(InputEvents, PadEventsBecomeHidReportsThatPollThePads)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Button numbers start at zero, so one more than the last wanted button is the count.
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    // A virtual axis starts at zero, the middle of its range, which would read as a half-pulled
    // trigger. The minimum is the trigger at rest.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);

    // The main loop's drain: every report goes to the input devices.
    auto run = [] {
        // Counts the HID reports, but hands every WM_INPUT on, so the pad records are up to date
        // when this returns. The callers ask for at least one report because one change may bring
        // several events.
        int hid = 0;
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_INPUT) {
                hid += ReadReport(msg).header.dwType == RIM_TYPEHID ? 1 : 0;
                HandleInputMessage(msg);
            }
        }
        return hid;
    };
    EXPECT_GE(run(), 1) << "plugging in is a pad event";
    EXPECT_TRUE(gamepads[0].connected);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED);
    EXPECT_GE(run(), 1);
    EXPECT_EQ(gamepads[0].buttonY.state, Pressed);

    // The joystick is closed before its device is detached. Y is still down at this point, and
    // losing the pad must leave it Disabled, not pressed.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    EXPECT_GE(run(), 1) << "unplugging is a pad event";
    EXPECT_FALSE(gamepads[0].connected);
    EXPECT_EQ(gamepads[0].buttonY.state, Disabled);
}

// Real X input through XTEST: the same road as the player's keyboard and mouse.
class RealInput : public InputEvents {
  protected:
    // Pumps until the expected number of reports has arrived; the limit is for a busy machine.
    static std::vector<MSG> Collect(int expectedReports)
    {
        std::vector<MSG> messages;
        int reports = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Input from the X server arrives in its own time, so one drain may catch only part of it.
        // At the deadline whatever has come is returned, and the caller's comparisons then fail.
        // Key messages are kept as well but do not count towards the number.
        while (reports < expectedReports && std::chrono::steady_clock::now() < deadline) {
            for (const MSG& msg : Drain()) {
                reports += msg.message == WM_INPUT ? 1 : 0;
                messages.push_back(msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return messages;
    }
};

TEST_F(RealInput, KeysAndTheirCharacters)
{
    // A result of zero shows that xdotool was found and ran. The four reports awaited are the
    // press and release of Shift and of A.
    ASSERT_EQ(std::system("xdotool keydown shift keydown a keyup a keyup shift"), 0);
    auto messages = Collect(4);
    std::vector<USHORT> keys;
    std::wstring typed;
    for (MSG& msg : messages) {
        if (msg.message == WM_INPUT) {
            keys.push_back(ReadReport(msg).data.keyboard.VKey);
        } else if (msg.message == WM_KEYDOWN) {
            // Translation happens only after everything has been collected, with Shift already up
            // again. The capital A therefore has to come from the text stored when the key was
            // pressed. The press of Shift is translated too and types nothing.
            TranslateMessage(&msg);
            MSG character{};
            while (PeekMessageW(&character, nullptr, 0, 0, PM_REMOVE)) {
                if (character.message == WM_CHAR) {
                    typed.push_back(static_cast<wchar_t>(character.wParam));
                    break;
                }
            }
        }
    }
    EXPECT_EQ(keys, (std::vector<USHORT>{0xA0, 0x41, 0x41, 0xA0}));
    EXPECT_EQ(typed, L"A");
}

TEST_F(RealInput, RelativeMouseMotionAndButtons)
{
    // The double dash ends the options, so that -4 is read as a distance and not as a switch.
    ASSERT_EQ(std::system("xdotool mousemove_relative -- 7 -4 click 1"), 0);
    long x = 0;
    long y = 0;
    USHORT flags = 0;
    for (const MSG& msg : Collect(3)) {
        if (msg.message == WM_INPUT) {
            const RAWINPUT report = ReadReport(msg);
            // Distances are summed and button flags combined over all the reports, so the test
            // does not depend on which report carries which part.
            x += report.data.mouse.lLastX;
            y += report.data.mouse.lLastY;
            flags = static_cast<USHORT>(flags | report.data.mouse.usButtonFlags);
        }
    }
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -4);
    EXPECT_EQ(flags, RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_LEFT_BUTTON_UP);
}

} // namespace
