#include "console/console_input.h"

#include <cstdint>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "console/console_commands.h"
#include "input/devices.h"
#include "platform/journal/journal.h"

namespace {

constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;

// Key-downs taken from the queue while looking for a character are handled as the main loop
// would; this bounds how deeply that may nest.
int nesting = 0;
constexpr int kMaxNesting = 8;

std::int32_t InputLength()
{
    return static_cast<std::int32_t>(DevConsole.input.size());
}

void Submit()
{
    if (DevConsole.input.find_first_not_of(L' ') == std::wstring::npos) {
        return;  // empty or only blanks: nothing happens, the text stays
    }
    DevConsole.history.push_back(DevConsole.input);
    AddConsoleText(5, L">> " + DevConsole.input + L"\n");
    ExecuteCommand(DevConsole.input);
    ResetConsoleInput();
}

void RecallHistory(std::int32_t index)
{
    const auto count = static_cast<std::int32_t>(DevConsole.history.size());
    if (index < 0 || index >= count) {
        index = count - 1;
    }
    DevConsole.historyIndex = index;
    DevConsole.input = DevConsole.history[static_cast<std::size_t>(index)];
    DevConsole.cursor = InputLength();
}

// Printable characters: ASCII's, Latin-1's (the accented letters of most European layouts, é ê ü ß)
// and everything above 255 except the halves of surrogate pairs, which are no characters of a
// 32-bit wide string on their own. Control characters (C0, DEL and C1) are dropped.
bool Accepted(std::uint32_t c)
{
    if (c > 255) {
        return c < 0xD800 || c > 0xDFFF;
    }
    return (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
}

void EnterCharacter(const MSG& msg)
{
    JournalTranslateMessage(&msg);
    JournalDispatchMessage(&msg);
    MSG next{};
    if (!JournalPeekMessage(&next)) {
        return;
    }
    if (next.message == WM_QUIT) {
        // Not ours to take: post it again so the main loop still ends.
        JournalPostQuitMessage(static_cast<int>(next.wParam));
        return;
    }
    bool accepted = false;
    wchar_t character = 0;
    if (next.message == WM_CHAR) {
        const auto c = static_cast<std::uint32_t>(next.wParam & 0xFFFF);
        accepted = Accepted(c);
        character = static_cast<wchar_t>(c);
    } else if ((next.message == WM_INPUT || next.message == WM_KEYDOWN) && nesting < kMaxNesting) {
        // Another key's report: the button records and the text entry must still see it, or a
        // release is lost and the key stays down.
        ++nesting;
        HandleInputMessage(next);
        --nesting;
    }
    JournalTranslateMessage(&next);
    JournalDispatchMessage(&next);
    if (accepted) {
        const std::int32_t cursor = DevConsole.cursor;
        DevConsole.input.insert(static_cast<std::size_t>(cursor), 1, character);
        DevConsole.cursor = cursor + 1;
    }
}

}  // namespace

void ResetConsoleInput()
{
    DevConsole.input.clear();
    DevConsole.blinkTimer = 0.0;
    DevConsole.cursor = 0;
    DevConsole.blinkOn = false;
    DevConsole.historyIndex = static_cast<std::int32_t>(DevConsole.history.size());
}

void HandleConsoleKey(MSG msg)
{
    // The cursor always stays inside the line, whoever changed the line last.
    if (DevConsole.cursor < 0) {
        DevConsole.cursor = 0;
    } else if (DevConsole.cursor > InputLength()) {
        DevConsole.cursor = InputLength();
    }
    const WPARAM key = msg.wParam;
    if (key == VK_BACK) {
        if (DevConsole.cursor > 0) {
            DevConsole.input.erase(static_cast<std::size_t>(DevConsole.cursor - 1), 1);
            DevConsole.cursor -= 1;
        }
    } else if (key == VK_RETURN) {
        Submit();
    } else if (key == VK_LEFT) {
        if (DevConsole.cursor > 0) {
            DevConsole.cursor -= 1;
        }
    } else if (key == VK_UP) {
        if (!DevConsole.history.empty()) {
            RecallHistory(DevConsole.historyIndex > 0 ? DevConsole.historyIndex - 1
                                                      : static_cast<std::int32_t>(DevConsole.history.size()) - 1);
        }
    } else if (key == VK_RIGHT) {
        if (DevConsole.cursor < InputLength()) {
            DevConsole.cursor += 1;
        }
    } else if (key == VK_DOWN) {
        if (!DevConsole.history.empty()) {
            const auto last = static_cast<std::int32_t>(DevConsole.history.size()) - 1;
            RecallHistory(DevConsole.historyIndex < last ? DevConsole.historyIndex + 1 : 0);
        }
    } else if (key == VK_DELETE) {
        if (DevConsole.cursor < InputLength()) {
            DevConsole.input.erase(static_cast<std::size_t>(DevConsole.cursor), 1);
        }
    } else if (key == static_cast<WPARAM>(static_cast<std::uint32_t>(Settings.kDevConsole) & 0xFFFF)) {
        // The key that opens and closes the console never types.
    } else {
        EnterCharacter(msg);
    }
}
