// Fonts and timed text.
#include "graphics/text.h"

#include "app/application.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/device.h"

std::shared_ptr<FontFactory> fontFactory;
TextFont arialFont;
TextFont consolasFont;

namespace {

const wchar_t* const kFactoryFailure = L"Unable to create font wrapper factory.\nError code: %s (0x%X)";
const wchar_t* const kFontFailure = L"Unable to create font wrapper for font \"%s\".\nError code: %s (0x%X)";

// Without a wrapper (a font whose creation failed part-way) there is nothing to queue or draw on.
bool Usable(const TextFont& font) {
    return font.created && font.wrapper && font.writeFactory && font.textFormat && font.textGeometry;
}

// Builds the entry's layout for the text, in the storage of the one it held if any.
void BuildLayout(const TextFont& font, std::wstring_view text, float size, std::uint32_t flags,
                 std::unique_ptr<TextLayout>& layout) {
    if (FAILED(font.writeFactory->CreateTextLayout(text.data(), static_cast<UINT>(text.size()),
                                                   font.textFormat.get(), 0.0f, 0.0f, &layout))) {
        layout.reset();
        return;
    }
    DWRITE_TEXT_RANGE all = {0, static_cast<UINT>(text.size())};
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    if (flags & 1) {
        layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }
    layout->SetFontSize(size, all);
    layout->SetFontFamilyName(font.fontFamily, all);
}

std::int32_t Clock() {
    return static_cast<std::int32_t>(ClockMilliseconds());
}

} // namespace

HRESULT CreateTextFont(TextFont& font, const wchar_t* family) {
    font.created = true;
    font.fontFamily = family;
    HRESULT result = fontFactory->CreateFontWrapper(GraphicsContext.device, family, &font.wrapper);
    lastResult = result;
    if (result != S_OK) return result;
    result = font.wrapper->GetDWriteFactory(&font.writeFactory);
    lastResult = result;
    if (result != S_OK) return result;
    result = font.writeFactory->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                 DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 16.0f,
                                                 L"", &font.textFormat);
    lastResult = result;
    if (result != S_OK) return result;
    result = fontFactory->CreateTextGeometry(&font.textGeometry);
    lastResult = result;
    return result;
}

HRESULT CreateFonts() {
    WriteLog(L"Loading fonts...", 0, true);
    lastResult = FW1CreateFactory(FW1_VERSION, &fontFactory);
    if (lastResult != S_OK) {
        ReportFailure(kFactoryFailure, lastResult);
        return lastResult;
    }
    for (auto [font, family] : {std::pair{&arialFont, L"Arial"}, std::pair{&consolasFont, L"Consolas"}}) {
        HRESULT result = CreateTextFont(*font, family);
        if (result != S_OK) {
            lastResult = result;
            ReportFailure(kFontFailure, result, family);
            return result;
        }
    }
    WriteLog(L" done!\n", 1, false);
    // Which files stand in for the families shows once, after the stage's own line.
    for (const TextFont* font : {&arialFont, &consolasFont}) {
        const FontFileInfo& info = font->wrapper->FontFile();
        WriteLog(L"Font \"" + std::wstring(font->fontFamily) + L"\": " +
                     std::wstring(info.family.begin(), info.family.end()) + L" (" +
                     std::wstring(info.file.begin(), info.file.end()) + L")\n",
                 0, true);
    }
    lastResult = S_OK;
    return S_OK;
}

void QueueText(TextFont& font, std::wstring_view text, float x, float y, float size, std::uint32_t color,
               std::uint32_t flags) {
    if (!Usable(font)) return;
    std::int32_t now = Clock();
    std::size_t n = font.usedCount;
    TextLayout* layout = nullptr;
    if (n < font.entries.size()) {
        TextEntry& entry = font.entries[n];
        if (entry.text != text) {
            BuildLayout(font, text, size, flags, entry.layout);
            entry.createdAt = now;
            entry.text = text;
        }
        layout = entry.layout.get();
    } else {
        std::unique_ptr<TextLayout> built;
        BuildLayout(font, text, size, flags, built);
        layout = built.get();
        font.entries.push_back({Clock(), std::wstring(text), std::move(built)});
    }
    font.wrapper->AnalyzeTextLayout(GraphicsContext.context, layout, x, y, color, flags | FW1_NOFLUSH,
                                    font.textGeometry.get());
    ++font.usedCount;
}

void FlushText(TextFont& font) {
    if (!Usable(font)) return;
    font.wrapper->Flush(GraphicsContext.context);
    font.wrapper->DrawGeometry(GraphicsContext.context, font.textGeometry.get(), nullptr, nullptr,
                               FW1_RESTORESTATE);
    font.usedCount = 0;
    for (std::size_t i = 0; i < font.entries.size();) {
        // 64-bit so that a clock near the top of its range cannot overflow the sum.
        if (static_cast<std::int64_t>(font.entries[i].createdAt) + kTextEntryLifetime < Clock())
            font.entries.erase(font.entries.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void PrimeFont(TextFont& font) {
    if (!Usable(font)) return;
    font.wrapper->DrawString(GraphicsContext.context, L"", 10.0f, 0.0f, 0.0f, 0xFF000000u, 0);
    font.textGeometry->Clear();
}
