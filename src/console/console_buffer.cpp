/*
 * Collects console text in pendingLine across calls and moves it to lines whenever a line end
 * arrives.
 */
#include "console/console_buffer.h"

DevConsoleRecord DevConsole;

void AddConsoleText(LogLevel level, std::wstring text)
{
    std::wstring prefix;
    if (level <= 5) prefix = L"&#0" + std::wstring(1, static_cast<wchar_t>(L'0' + level));
    std::size_t p;
    while ((p = text.find(L'\n')) != std::wstring::npos) {
        // Each piece gets its own code: "Loading" at level 0, then " done!\n" at level 1, gives
        // the single line "&#00Loading&#01 done!".
        DevConsole.pendingLine += prefix + text.substr(0, p);
        DevConsole.lines.push_back(std::move(DevConsole.pendingLine));
        DevConsole.pendingLine.clear();
        text.erase(0, p + 1);
    }
    DevConsole.pendingLine += prefix + text;
    // 25 finished lines with 20 visible give a scroll of 5.
    if (DevConsole.lines.size() > DevConsole.visibleLines)
        DevConsole.scroll = static_cast<float>(DevConsole.lines.size() - DevConsole.visibleLines);
}
