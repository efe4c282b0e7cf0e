#include "platform/linux/rawinput/input_events.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/rawinput.h"
#include "platform/linux/rawinput/virtual_keys.h"
#include "platform/xinput.h"

namespace {

constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_LCONTROL = 0xA2;
constexpr WORD VK_RCONTROL = 0xA3;
constexpr WORD VK_LMENU = 0xA4;
constexpr WORD VK_RMENU = 0xA5;

// Modifier state as this layer has seen it, for the Windows rules on system keys.
struct Modifiers {
    bool alt[2] = {false, false};
    bool ctrl[2] = {false, false};
    bool keySinceAlt = false; // another key went down while Alt was held
};
Modifiers modifiers;
bool rightAltIsAltGr = false;
WORD keyWithoutText = 0;

// The characters a key-down typed, kept until TranslateMessage asks for them. A key-down is
// recognised by its message fields among those already taken from the queue: the same key pressed
// twice within a millisecond gives two key-downs with equal fields, and translating the first one
// a second time (the console's text entry and the main loop both translate it) must not take the
// characters of the second, still queued.
struct TypedText {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    std::uint64_t serial; // the key-down's place among all key-downs queued
    std::u16string units;
};
constexpr std::size_t kKeptTexts = 65536; // as many as raw-input reports are kept
std::deque<TypedText> typedTexts;
std::uint64_t keyDownsQueued = 0;
std::uint64_t keyDownsTaken = 0;

bool IsKeyDown(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

// Where one event's messages go: the caller's queue, for its window.
struct Output {
    HWND window;
    std::deque<MSG>& queue;
    void Queue(MSG msg)
    {
        msg.hwnd = window;
        queue.push_back(msg);
    }
};

void QueueInputReport(Output& out, const RAWINPUT& report)
{
    MSG msg{};
    msg.message = WM_INPUT;
    msg.wParam = 0; // RIM_INPUT: the window was in the foreground
    msg.lParam = reinterpret_cast<LPARAM>(StoreRawInputReport(report));
    out.Queue(msg);
}

std::u16string Utf16FromUtf8(const char* text)
{
    std::u16string units;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t c = 0;
        int more = 0;
        if (*p < 0x80) {
            c = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            c = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            c = *p & 0x0F;
            more = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            c = *p & 0x07;
            more = 3;
        } else {
            ++p; // stray continuation or invalid lead byte: skipped
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < more; ++i) {
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
            ++p;
        }
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// What Windows types for keys that SDL gives no text for.
std::u16string ControlCharacter(WORD code)
{
    const bool ctrl = modifiers.ctrl[0] || modifiers.ctrl[1];
    switch (code) {
    case 0x08:
        return u"\x08";
    case 0x09:
        return u"\x09";
    case 0x0D:
        return u"\x0D";
    case 0x1B:
        return u"\x1B";
    default:
        break;
    }
    if (ctrl && code >= 'A' && code <= 'Z') {
        return std::u16string(1, static_cast<char16_t>(code - 'A' + 1));
    }
    return {};
}

void KeepTypedText(const MSG& msg, std::uint64_t serial, std::u16string units)
{
    if (typedTexts.size() == kKeptTexts) {
        typedTexts.pop_front();
    }
    typedTexts.push_back({msg.message, msg.wParam, msg.lParam, msg.time, serial, std::move(units)});
}

// Text without a key of its own (an input method's commit, a character the keyboard does not
// have): one VK_PACKET key-down and key-up per UTF-16 unit, as Windows delivers such text.
void QueueTextPackets(Output& out, const std::u16string& units, Uint32 time)
{
    for (char16_t unit : units) {
        MSG msg{};
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_PACKET;
        msg.lParam = 1;
        msg.time = time;
        msg.hwnd = out.window;
        KeepTypedText(msg, keyDownsQueued++, std::u16string(1, unit));
        out.Queue(msg);
        msg.message = WM_KEYUP;
        msg.lParam = static_cast<LPARAM>(1u | (1u << 30) | (1u << 31));
        out.Queue(msg);
    }
}

// Runs inside SDL's event pump as the key-down is produced, before the next key reaches the input
// method: restarting text input there drops a dead key the key left pending.
int DropComposition(void*, SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN && keyWithoutText != 0 &&
        VirtualKeyFromScancode(event->key.keysym.scancode).code == keyWithoutText && SDL_IsTextInputActive()) {
        SDL_StartTextInput();
    }
    return 1;
}

// The text SDL produced for the key-down just taken from its queue, if it follows directly.
std::u16string TakeFollowingText()
{
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        return Utf16FromUtf8(next.text.text);
    }
    return {};
}

void TranslateKey(Output& out, const SDL_KeyboardEvent& key)
{
    const VirtualKey vk = VirtualKeyFromScancode(key.keysym.scancode);
    if (vk.code == 0) {
        if (key.type == SDL_KEYDOWN) {
            QueueTextPackets(out, TakeFollowingText(), key.timestamp);
        }
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    // AltGr is no Alt: Windows makes it Ctrl+Alt, so its keys stay ordinary key-downs that type.
    const bool isAlt = vk.code == VK_LMENU || (vk.code == VK_RMENU && !rightAltIsAltGr);
    const bool isCtrl = vk.code == VK_LCONTROL || vk.code == VK_RCONTROL;
    const bool altBefore = modifiers.alt[0] || modifiers.alt[1];
    bool altAlone = false;
    if (isAlt) {
        if (down && !altBefore) {
            modifiers.keySinceAlt = false;
        }
        altAlone = !modifiers.keySinceAlt;
        modifiers.alt[vk.code - VK_LMENU] = down;
    } else if (isCtrl) {
        modifiers.ctrl[vk.code - VK_LCONTROL] = down;
    }
    if (!isAlt && down && altBefore) {
        modifiers.keySinceAlt = true;
    }
    const bool alt = isAlt ? (down || altBefore) : altBefore;
    const bool ctrl = modifiers.ctrl[0] || modifiers.ctrl[1];

    // Windows: with Alt held (and no Ctrl), and for F10, keys are system keys; Alt released after
    // another key was used with it ends as a plain key-up.
    bool system = (alt && !ctrl) || vk.code == VK_F10;
    if (isAlt && !down && !altAlone) {
        system = false;
    }
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    if (RawInputRegistered(HID_USAGE_GENERIC_KEYBOARD)) {
        RAWINPUT report{};
        report.header.dwType = RIM_TYPEKEYBOARD;
        report.data.keyboard.VKey = vk.code;
        report.data.keyboard.Message = message;
        report.data.keyboard.Flags =
            static_cast<USHORT>((down ? RI_KEY_MAKE : RI_KEY_BREAK) | (vk.extended ? RI_KEY_E0 : 0));
        QueueInputReport(out, report);
    }

    MSG msg{};
    msg.hwnd = out.window;
    msg.message = message;
    msg.wParam = LegacyVirtualKey(vk.code);
    std::uint32_t bits = 1; // repeat count
    if (vk.extended) {
        bits |= 1u << 24;
    }
    if (alt && !isAlt) {
        bits |= 1u << 29;
    }
    if (!down || key.repeat != 0) {
        bits |= 1u << 30; // the key was down before
    }
    if (!down) {
        bits |= 1u << 31;
    }
    msg.lParam = static_cast<LPARAM>(bits);
    msg.time = key.timestamp;

    if (down) {
        const std::uint64_t serial = keyDownsQueued++;
        std::u16string units = TakeFollowingText();
        if (units.empty()) {
            units = ControlCharacter(vk.code);
        }
        if (vk.code == keyWithoutText) {
            units.clear();
        }
        if (!units.empty()) {
            KeepTypedText(msg, serial, std::move(units));
        }
    }
    out.Queue(msg);
}

void TranslateMouseMotion(Output& out, const SDL_MouseMotionEvent& motion)
{
    if (!RawInputRegistered(HID_USAGE_GENERIC_MOUSE) || (motion.xrel == 0 && motion.yrel == 0)) {
        return;
    }
    RAWINPUT report{};
    report.header.dwType = RIM_TYPEMOUSE;
    report.data.mouse.usFlags = MOUSE_MOVE_RELATIVE;
    report.data.mouse.lLastX = motion.xrel;
    report.data.mouse.lLastY = motion.yrel;
    QueueInputReport(out, report);
}

void TranslateMouseButton(Output& out, const SDL_MouseButtonEvent& button)
{
    if (!RawInputRegistered(HID_USAGE_GENERIC_MOUSE)) {
        return;
    }
    USHORT downFlag = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        downFlag = RI_MOUSE_LEFT_BUTTON_DOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        downFlag = RI_MOUSE_MIDDLE_BUTTON_DOWN;
        break;
    case SDL_BUTTON_RIGHT:
        downFlag = RI_MOUSE_RIGHT_BUTTON_DOWN;
        break;
    case SDL_BUTTON_X1:
        downFlag = RI_MOUSE_BUTTON_4_DOWN;
        break;
    case SDL_BUTTON_X2:
        downFlag = RI_MOUSE_BUTTON_5_DOWN;
        break;
    default:
        return;
    }
    RAWINPUT report{};
    report.header.dwType = RIM_TYPEMOUSE;
    // Each button's release flag is the bit above its press flag.
    report.data.mouse.usButtonFlags =
        button.type == SDL_MOUSEBUTTONDOWN ? downFlag : static_cast<USHORT>(downFlag << 1);
    QueueInputReport(out, report);
}

void QueueWheel(Output& out, float notches, USHORT flag)
{
    const auto units = static_cast<double>(std::lround(static_cast<double>(notches) * WHEEL_DELTA));
    if (units == 0.0) {
        return;
    }
    const double limited = units > 32767.0 ? 32767.0 : (units < -32768.0 ? -32768.0 : units);
    RAWINPUT report{};
    report.header.dwType = RIM_TYPEMOUSE;
    report.data.mouse.usButtonFlags = flag;
    report.data.mouse.usButtonData = static_cast<USHORT>(static_cast<std::int16_t>(limited));
    QueueInputReport(out, report);
}

void TranslateMouseWheel(Output& out, const SDL_MouseWheelEvent& wheel)
{
    if (!RawInputRegistered(HID_USAGE_GENERIC_MOUSE)) {
        return;
    }
    const float sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    QueueWheel(out, sign * wheel.preciseY, RI_MOUSE_WHEEL);
    QueueWheel(out, sign * wheel.preciseX, RI_MOUSE_HWHEEL);
}

void QueueHidReport(Output& out, Uint32 eventType)
{
    if (!RawInputRegistered(HID_USAGE_GENERIC_GAMEPAD) && !RawInputRegistered(HID_USAGE_GENERIC_JOYSTICK)) {
        return;
    }
    RAWINPUT report{};
    report.header.dwType = RIM_TYPEHID;
    report.data.hid.dwSizeHid = sizeof report.data.hid.bRawData;
    report.data.hid.dwCount = 1;
    report.data.hid.bRawData[0] = static_cast<BYTE>(eventType & 0xFF);
    report.data.hid.bRawData[1] = static_cast<BYTE>((eventType >> 8) & 0xFF);
    QueueInputReport(out, report);
}

} // namespace

bool TranslateInputEvent(const SDL_Event& event, HWND window, std::deque<MSG>& queue)
{
    Output out{window, queue};
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(out, event.key);
        return true;
    case SDL_TEXTINPUT:
        // Text that follows its key-down is taken with it; this text came on its own.
        QueueTextPackets(out, Utf16FromUtf8(event.text.text), event.text.timestamp);
        return true;
    case SDL_TEXTEDITING:
        // A composition still being edited: only its committed text is typed.
        return true;
    case SDL_MOUSEMOTION:
        TranslateMouseMotion(out, event.motion);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateMouseButton(out, event.button);
        return true;
    case SDL_MOUSEWHEEL:
        TranslateMouseWheel(out, event.wheel);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        XInputControllerAdded(event.cdevice.which);
        QueueHidReport(out, event.type);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        XInputControllerRemoved(event.cdevice.which);
        QueueHidReport(out, event.type);
        return true;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        QueueHidReport(out, event.type);
        return true;
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYBATTERYUPDATED:
        return true;
    default:
        return false;
    }
}

void SetRightAltIsAltGr(bool altGr)
{
    rightAltIsAltGr = altGr;
    modifiers.alt[1] = false;
}

void SetKeyWithoutText(WORD virtualKey)
{
    keyWithoutText = virtualKey;
    SDL_DelEventWatch(DropComposition, nullptr);
    if (virtualKey != 0) {
        SDL_AddEventWatch(DropComposition, nullptr);
    }
}

std::vector<MSG> TypedCharacters(const MSG& msg)
{
    std::vector<MSG> characters;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return characters;
    }
    for (auto it = typedTexts.begin(); it != typedTexts.end() && it->serial < keyDownsTaken; ++it) {
        if (it->message == msg.message && it->wParam == msg.wParam && it->lParam == msg.lParam &&
            it->time == msg.time) {
            const std::u16string units = std::move(it->units);
            // Older entries belong to key-downs that were never translated.
            typedTexts.erase(typedTexts.begin(), it + 1);
            const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
            for (char16_t unit : units) {
                MSG character = msg;
                character.message = charMessage;
                character.wParam = static_cast<WPARAM>(unit);
                characters.push_back(character);
            }
            return characters;
        }
    }
    return characters;
}

void NoteMessageTaken(const MSG& msg)
{
    if (IsKeyDown(msg.message)) {
        ++keyDownsTaken;
    }
}
