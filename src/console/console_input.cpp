#include "console/console_input.h"

#include <cstdint>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "console/console_commands.h"
#include "input/devices.h"
#include "platform/journal/journal.h"

namespace {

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
        return; // empty or only blanks: nothing happens, the text stays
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

bool HighSurrogate(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool LowSurrogate(std::uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Printable characters: ASCII's, Latin-1's (the accented letters of most European layouts, é ê ü ß)
// and everything above 255 except the halves of surrogate pairs, which are no characters on their
// own (a 16-bit wide string holds a character above U+FFFF as a pair, taken whole by
// EnterCharacter). Control characters (C0, DEL and C1) are dropped.
bool Accepted(std::uint32_t c)
{
    if (c > 255) {
        return c < 0xD800 || c > 0xDFFF;
    }
    return (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
}

// Units of the line the cursor steps over: two for a surrogate pair (16-bit wchar_t), else one.
std::int32_t UnitsBeforeCursor()
{
    const std::wstring& line = DevConsole.input;
    const auto at = static_cast<std::size_t>(DevConsole.cursor);
    if (at >= 2 && LowSurrogate(static_cast<std::uint32_t>(line[at - 1])) &&
        HighSurrogate(static_cast<std::uint32_t>(line[at - 2]))) {
        return 2;
    }
    return 1;
}

std::int32_t UnitsAfterCursor()
{
    const std::wstring& line = DevConsole.input;
    const auto at = static_cast<std::size_t>(DevConsole.cursor);
    if (at + 1 < line.size() && HighSurrogate(static_cast<std::uint32_t>(line[at])) &&
        LowSurrogate(static_cast<std::uint32_t>(line[at + 1]))) {
        return 2;
    }
    return 1;
}

// The next queued message, unless there is none or it is WM_QUIT, which is not ours to take: it is
// posted again so the main loop still ends.
bool TakeNextMessage(MSG* next)
{
    if (!JournalPeekMessage(next)) {
        return false;
    }
    if (next->message == WM_QUIT) {
        JournalPostQuitMessage(static_cast<int>(next->wParam));
        return false;
    }
    return true;
}

// A message taken from the queue is handled as the main loop would handle it.
void PassOn(const MSG& msg)
{
    if ((msg.message == WM_INPUT || msg.message == WM_KEYDOWN) && nesting < kMaxNesting) {
        // Another key's report: the button records and the text entry must still see it, or a
        // release is lost and the key stays down.
        ++nesting;
        HandleInputMessage(msg);
        --nesting;
    }
    JournalTranslateMessage(&msg);
    JournalDispatchMessage(&msg);
}

void EnterCharacter(const MSG& msg)
{
    JournalTranslateMessage(&msg);
    JournalDispatchMessage(&msg);
    MSG next{};
    if (!TakeNextMessage(&next)) {
        return;
    }
    std::wstring typed;
    const auto c = static_cast<std::uint32_t>(next.wParam & 0xFFFF);
    if (next.message == WM_CHAR && HighSurrogate(c)) {
        // A character above U+FFFF comes as two WM_CHAR, as on Windows: its second half is the next.
        // Either half alone is dropped.
        PassOn(next);
        MSG second{};
        if (!TakeNextMessage(&second)) {
            return;
        }
        const auto low = static_cast<std::uint32_t>(second.wParam & 0xFFFF);
        if (second.message == WM_CHAR && LowSurrogate(low)) {
            // Where wchar_t has 32 bits (Linux) a character is one unit: the halves are joined.
            if constexpr (sizeof(wchar_t) >= 4) {
                typed.assign(1, static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
            } else {
                typed = {static_cast<wchar_t>(c), static_cast<wchar_t>(low)};
            }
        } else if (second.message == WM_CHAR && Accepted(low)) {
            typed.assign(1, static_cast<wchar_t>(low)); // a character of its own after a lone half
        }
        PassOn(second);
    } else {
        if (next.message == WM_CHAR && Accepted(c)) {
            typed.assign(1, static_cast<wchar_t>(c));
        }
        PassOn(next);
    }
    if (!typed.empty()) {
        const std::int32_t cursor = DevConsole.cursor;
        DevConsole.input.insert(static_cast<std::size_t>(cursor), typed);
        DevConsole.cursor = cursor + static_cast<std::int32_t>(typed.size());
    }
}

} // namespace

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
            const std::int32_t units = UnitsBeforeCursor();
            DevConsole.input.erase(static_cast<std::size_t>(DevConsole.cursor - units),
                                   static_cast<std::size_t>(units));
            DevConsole.cursor -= units;
        }
    } else if (key == VK_RETURN) {
        Submit();
    } else if (key == VK_LEFT) {
        if (DevConsole.cursor > 0) {
            DevConsole.cursor -= UnitsBeforeCursor();
        }
    } else if (key == VK_UP) {
        if (!DevConsole.history.empty()) {
            RecallHistory(DevConsole.historyIndex > 0 ? DevConsole.historyIndex - 1
                                                      : static_cast<std::int32_t>(DevConsole.history.size()) - 1);
        }
    } else if (key == VK_RIGHT) {
        if (DevConsole.cursor < InputLength()) {
            DevConsole.cursor += UnitsAfterCursor();
        }
    } else if (key == VK_DOWN) {
        if (!DevConsole.history.empty()) {
            const auto last = static_cast<std::int32_t>(DevConsole.history.size()) - 1;
            RecallHistory(DevConsole.historyIndex < last ? DevConsole.historyIndex + 1 : 0);
        }
    } else if (key == VK_DELETE) {
        if (DevConsole.cursor < InputLength()) {
            DevConsole.input.erase(static_cast<std::size_t>(DevConsole.cursor),
                                   static_cast<std::size_t>(UnitsAfterCursor()));
        }
    } else if (key == static_cast<WPARAM>(static_cast<std::uint32_t>(Settings.kDevConsole) & 0xFFFF)) {
        // The key that opens and closes the console never types.
    } else {
        EnterCharacter(msg);
    }
}
