// Fonts and timed text: two fonts, texts queued during a frame and drawn at its end in one call
// per font, with a cache of layouts matched by position in the frame's sequence of texts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_wrapper.h"
#include "platform/win32.h"

struct TextEntry {
    std::int32_t createdAt = 0; // clock reading (ms) when its layout was built
    std::wstring text;
    std::unique_ptr<TextLayout> layout;
};

// One layout per decimal digit at one size, for numbers set digit by digit (see QueueNumber).
struct DigitLayouts {
    float size = 0.0f;
    bool sideBySide = false; // the font sets any run of digits as these layouts put one after another
    std::array<std::unique_ptr<TextLayout>, 10> digits;
    std::array<float, 10> advance{};
};

struct TextFont {
    bool created = false;
    std::shared_ptr<FontWrapper> wrapper;
    const wchar_t* fontFamily = nullptr;
    std::shared_ptr<WriteFactory> writeFactory;
    std::unique_ptr<TextFormat> textFormat;
    std::unique_ptr<TextGeometry> textGeometry;
    std::vector<TextEntry> entries;
    std::uint32_t usedCount = 0;
    std::vector<DigitLayouts> digitLayouts; // by size, made on first use
};

extern std::shared_ptr<FontFactory> fontFactory;
extern TextFont arialFont;
extern TextFont consolasFont;

// A layout is dropped this long after it was built, even while still in use.
constexpr std::int32_t kTextEntryLifetime = 120000;

// Start-up stage: the factory and the two fonts. 0 or the failing call's code (also in lastResult).
HRESULT CreateFonts();
HRESULT CreateTextFont(TextFont& font, const wchar_t* family);
// Bit 0 of flags centres the text on (x, y) in both directions; otherwise (x, y) is its top-left.
void QueueText(TextFont& font, std::wstring_view text, float x, float y, float size, std::uint32_t color,
               std::uint32_t flags);
// The decimal text of value, queued as QueueText(font, text, x, y, size, color, 0) queues it and drawn
// the same, but set from one layout per digit instead of a layout of its own: many numbers (the model's
// vertex numbers) cost their glyphs and nothing more, and take no place in the font's entries. Where
// the font does not set digits side by side unchanged (kerning, ligatures), it is QueueText itself.
void QueueNumber(TextFont& font, std::uint64_t value, float x, float y, float size, std::uint32_t color);
// The widest advance of a decimal digit at this size (0.6 x size without a usable font).
float DigitAdvance(TextFont& font, float size);
void FlushText(TextFont& font);
void PrimeFont(TextFont& font);
