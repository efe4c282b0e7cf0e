#include "console/console_display.h"

#include <algorithm>
#include <cstddef>
#include <cwctype>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "console/console_input.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"

namespace {

constexpr float kLineHeight = 20.0f;
constexpr float kMargin = 10.0f;
constexpr float kInputBoxGap = 21.0f; // from the log panel's lower edge to the input box's
constexpr float kInputBoxHeight = 25.0f;
constexpr Float4 kPanelFill{0.0f, 0.0f, 0.0f, 0.75f};
constexpr Float4 kPanelBorder{0.3f, 0.1f, 0.1f, 1.0f};
constexpr float kBorderThickness = 2.0f;
constexpr Float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kTextSize = 12.0f;
constexpr float kCursorSize = 10.0f;
constexpr float kTextLeft = 20.0f;
constexpr float kTypedLeft = 28.0f;
constexpr float kCursorLeft = 27.0f;
constexpr float kAdvance = 7.0f;
constexpr double kSlideSpeed = 10.0;
constexpr double kBlinkSpeed = 1.5;
constexpr std::uint32_t kPromptColor = 0xBBFFFFFF;
constexpr std::uint32_t kTypedColor = 0xFFFFFFFF;
constexpr std::uint32_t kCursorFlags = FW1_ALIASED;
constexpr UINT kMeasureFlags = FW1_RESTORESTATE;

// The number in the (up to) two characters at `at`, read as stoi reads it: leading white space,
// a sign, then digits as far as they go. False when no digit follows: the "&#" is no code.
bool ReadCode(const std::wstring& line, std::size_t at, int* code)
{
    const std::size_t end = std::min(line.size(), at + 2);
    std::size_t i = at;
    while (i < end && std::iswspace(static_cast<wint_t>(line[i])) != 0) ++i;
    bool negative = false;
    if (i < end && (line[i] == L'+' || line[i] == L'-')) {
        negative = line[i] == L'-';
        ++i;
    }
    if (i >= end || line[i] < L'0' || line[i] > L'9') return false;
    int value = 0;
    for (; i < end && line[i] >= L'0' && line[i] <= L'9'; ++i) value = value * 10 + (line[i] - L'0');
    *code = negative ? -value : value;
    return true;
}

// The next "&#" from `from` that is followed by a number, or npos.
std::size_t FindCode(const std::wstring& line, std::size_t from, int* code)
{
    for (std::size_t p = line.find(L"&#", from); p != std::wstring::npos; p = line.find(L"&#", p + 1)) {
        if (ReadCode(line, p + 2, code)) return p;
    }
    return std::wstring::npos;
}

// The advance the segment covers when drawn, so that the next one continues right behind it.
float SegmentWidth(std::wstring_view text)
{
    if (!consolasFont.created || !consolasFont.wrapper) return 0.0f;
    const FW1_RECTF layoutRect = {0.0f, 0.0f, static_cast<float>(Settings.ResolutionX),
                                  static_cast<float>(Settings.ResolutionY)};
    const FW1_RECTF box = consolasFont.wrapper->MeasureString(text, L"Consolas", kTextSize, &layoutRect, kMeasureFlags);
    return box.Right - box.Left;
}

void DrawPanel(float cornerY, float height)
{
    const float x = Settings.screenLeft + kMargin;
    const float width = static_cast<float>(Settings.ResolutionX) - 2.0f * kMargin;
    DrawRect(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, x, cornerY, width, height,
             kPanelFill, kWhite);
    DrawRectOutline(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, x, cornerY, width, height,
                    kBorderThickness, kPanelBorder, kWhite);
}

} // namespace

std::uint32_t ConsoleCodeColor(int code)
{
    switch (code) {
    case 1:
        return 0xFF88FF88; // light green
    case 2:
        return 0xFF3333BB; // red
    case 3:
        return 0xFF7777AA; // pale red
    case 4:
        return 0xFFFFCECE; // light blue
    case 5:
        return 0xFF9A9A9A; // grey
    default:
        return 0xFFFFFFFF;
    }
}

void DrawConsoleLine(const std::wstring& line, float y)
{
    int code = 0;
    int color = 0;
    float x = kTextLeft;
    // Start of the text still to draw; text in front of the first code is not drawn.
    std::size_t start = 0;
    std::size_t p = FindCode(line, 0, &code);
    if (p != std::wstring::npos) {
        color = code;
        start = std::min(line.size(), p + 4);
    }
    for (;;) {
        p = FindCode(line, start, &code);
        if (p == std::wstring::npos) {
            QueueText(consolasFont, std::wstring_view(line).substr(start), x, y, kTextSize, ConsoleCodeColor(color), 0);
            return;
        }
        const std::wstring_view segment = std::wstring_view(line).substr(start, p - start);
        QueueText(consolasFont, segment, x, y, kTextSize, ConsoleCodeColor(color), 0);
        x += SegmentWidth(segment);
        // The rest of the line lies beyond the right edge.
        if (x > static_cast<float>(Settings.ResolutionX) + kAdvance) return;
        color = code;
        start = std::min(line.size(), p + 4);
    }
}

void DrawConsole(double frameTime)
{
    const float s = DevConsole.slide;
    const float panelHeight = static_cast<float>(DevConsole.visibleLines) * kLineHeight;

    if (s > 0.0f) {
        // Unit tests run the display without a device: the text is still queued.
        if (GraphicsContext.context) {
            GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
        }
        UseProgram(plainProgram);
        DrawPanel(Settings.screenTop + panelHeight * s, panelHeight);
        DrawPanel(Settings.screenTop + (panelHeight + kInputBoxGap) * s, kInputBoxHeight);
    }

    if (!DevConsole.open) {
        if (DevConsole.slide > 0.0f) {
            DevConsole.slide = static_cast<float>(DevConsole.slide - frameTime * kSlideSpeed);
            if (DevConsole.slide < 0.0f) DevConsole.slide = 0.0f;
        }
        ResetConsoleInput();
        return;
    }

    if (DevConsole.slide < 1.0f) {
        DevConsole.slide = static_cast<float>(DevConsole.slide + frameTime * kSlideSpeed);
        if (DevConsole.slide > 1.0f) DevConsole.slide = 1.0f;
    }
    const float promptY = panelHeight * DevConsole.slide;

    DevConsole.blinkTimer += frameTime * kBlinkSpeed;
    if (DevConsole.blinkTimer > 1.0) {
        DevConsole.blinkTimer = 0.0;
        DevConsole.blinkOn = !DevConsole.blinkOn;
    }

    QueueText(consolasFont, L">", kTextLeft, promptY, kTextSize, kPromptColor, 0);
    // Characters past the right edge cannot be seen: a long typed line (thousands of characters)
    // would otherwise queue one text per character every frame.
    const std::wstring& input = DevConsole.input;
    const float rightEdge = static_cast<float>(Settings.ResolutionX) + kAdvance;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const float x = kTypedLeft + kAdvance * static_cast<float>(i);
        if (x > rightEdge) break;
        QueueText(consolasFont, std::wstring_view(&input[i], 1), x, promptY, kTextSize, kTypedColor, 0);
    }
    if (DevConsole.blinkOn) {
        QueueText(consolasFont, L"|", kCursorLeft + kAdvance * static_cast<float>(DevConsole.cursor), promptY + 1.0f,
                  kCursorSize, kPromptColor, kCursorFlags);
    }

    const std::size_t n = DevConsole.lines.size();
    const std::size_t first = DevConsole.scroll > 0.0f ? static_cast<std::size_t>(DevConsole.scroll) : 0;
    const std::size_t shown = std::min<std::size_t>(DevConsole.visibleLines, n);
    for (std::size_t k = 0; k < shown && first + k < n; ++k) {
        const std::size_t index = first + k;
        const float y = promptY - static_cast<float>(n - index + 1) * kLineHeight + 15.0f;
        DrawConsoleLine(DevConsole.lines[index], y);
    }
}
