// The developer console's record and its buffer of finished lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/log.h"

struct DevConsoleRecord {
    bool enabled = false;
    bool open = false;
    std::uint8_t visibleLines = 20;
    std::vector<std::wstring> lines;
    std::wstring pendingLine;
    float scroll = 0.0f;
    std::wstring input;
    std::int32_t cursor = 0;
    std::vector<std::wstring> history;
    std::int32_t historyIndex = 0;
    float slide = 0.0f;
    double blinkTimer = 0.0;
    bool blinkOn = false;
};

extern DevConsoleRecord DevConsole;

// Appends text with the level's colour code ("&#00" to "&#05"; none above 5), splitting it into
// finished lines at every "\n" and scrolling so the newest lines are shown.
void AddConsoleText(LogLevel level, std::wstring text);
