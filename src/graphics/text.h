// Fonts and timed text: two fonts, texts queued during a frame and drawn at its end in one call
// per font, with a cache of layouts matched by position in the frame's sequence of texts.
#pragma once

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

struct TextFont {
    bool created = false;
    std::shared_ptr<FontWrapper> wrapper;
    const wchar_t* fontFamily = nullptr;
    std::shared_ptr<WriteFactory> writeFactory;
    std::unique_ptr<TextFormat> textFormat;
    std::unique_ptr<TextGeometry> textGeometry;
    std::vector<TextEntry> entries;
    std::uint32_t usedCount = 0;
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
void FlushText(TextFont& font);
void PrimeFont(TextFont& font);
