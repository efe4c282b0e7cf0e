// Fonts and timed text.
#include "graphics/text.h"

#include <algorithm>

#include "app/application.h"
#include "app/game_state.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/device.h"

// Filled by CreateFonts before it makes either font, since CreateTextFont uses the factory without
// checking it.
std::shared_ptr<FontFactory> fontFactory;
TextFont arialFont;
TextFont consolasFont;

namespace {

const wchar_t* const kFactoryFailure = L"Unable to create font wrapper factory.\nError code: %s (0x%X)";
const wchar_t* const kFontFailure = L"Unable to create font wrapper for font \"%s\".\nError code: %s (0x%X)";

// Without a wrapper (a font whose creation failed part-way) there is nothing to queue or draw on.
bool Usable(const TextFont& font)
{
    // created turns true before the first call that can fail, so it takes the four pointers as
    // well to tell a complete font from a partial one.
    return font.created && font.wrapper && font.writeFactory && font.textFormat && font.textGeometry;
}

// Builds the entry's layout for the text, in the storage of the one it held if any.
void BuildLayout(const TextFont& font, std::wstring_view text, float size, std::uint32_t flags,
                 std::unique_ptr<TextLayout>& layout)
{
    if (FAILED(font.writeFactory->CreateTextLayout(text.data(), static_cast<UINT>(text.size()), font.textFormat.get(),
                                                   0.0f, 0.0f, &layout))) {
        // Drops a layout left from the entry's earlier text, so a failed build cannot leave the
        // old words under the new ones.
        layout.reset();
        return;
    }
    DWRITE_TEXT_RANGE all = {0, static_cast<UINT>(text.size())};
    // The layout box is 0 by 0, so wrapping would break the text wherever it may. Centring in a
    // box of no size spreads the text evenly around its origin, which is how bit 0 puts the middle
    // on (x, y).
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    if (flags & 1) {
        layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }
    // The shared format was created at 16, so the wanted size has to be set over the whole text;
    // one format then serves every size.
    layout->SetFontSize(size, all);
    layout->SetFontFamilyName(font.fontFamily, all);
}

// The frame clock (read through the journal): the text cache ages with the frames, in a replay too.
std::int32_t Clock()
{
    return static_cast<std::int32_t>(FrameClock.ticks);
}

// Every ordered pair of digits side by side, to check how the font sets digits next to each other.
std::wstring EveryDigitPair()
{
    std::wstring text;
    // Starting b at a visits each unordered pair once: 1 and 2 append "1221", which holds both 12
    // and 21, while equal digits append just two, as in "00". The row comes to 10 x 2 + 45 x 4 =
    // 200 digits.
    for (int a = 0; a < 10; ++a)
        for (int b = a; b < 10; ++b) {
            text += static_cast<wchar_t>(L'0' + a);
            text += static_cast<wchar_t>(L'0' + b);
            if (b != a) {
                text += static_cast<wchar_t>(L'0' + b);
                text += static_cast<wchar_t>(L'0' + a);
            }
        }
    return text;
}

// The digit layouts at this size, made (and checked against one layout of digits in a row) once.
const DigitLayouts& DigitsAt(TextFont& font, float size)
{
    for (const DigitLayouts& made : font.digitLayouts)
        if (made.size == size) return made;
    // Growing the vector may move its elements, so a reference returned by an earlier call must
    // not be kept across a call that brings a new size.
    DigitLayouts& made = font.digitLayouts.emplace_back();
    made.size = size;
    bool usable = true;
    // Stops at the first digit that fails, leaving the later layouts null and their advances 0;
    // sideBySide then stays false, and QueueNumber never touches them.
    for (int d = 0; d < 10 && usable; ++d) {
        const wchar_t digit = static_cast<wchar_t>(L'0' + d);
        BuildLayout(font, std::wstring_view(&digit, 1), size, 0, made.digits[d]);
        DWRITE_TEXT_METRICS metrics{};
        // One glyph starting at x = 0 is required because the row check and QueueNumber place a
        // digit by the sum of the advances before it, with no offset of its own.
        usable = made.digits[d] && SUCCEEDED(made.digits[d]->GetMetrics(&metrics)) &&
                 made.digits[d]->Glyphs().size() == 1 && made.digits[d]->Glyphs()[0].x == 0.0f;
        made.advance[d] = metrics.widthIncludingTrailingWhitespace;
    }
    if (usable) {
        // Each digit of the row must be the digit's own glyph, at the pen position the advances give.
        const std::wstring row = EveryDigitPair();
        std::unique_ptr<TextLayout> whole;
        BuildLayout(font, row, size, 0, whole);
        usable = whole && whole->Glyphs().size() == row.size();
        float pen = 0.0f;
        for (std::size_t i = 0; usable && i < row.size(); ++i) {
            const int d = row[i] - L'0';
            const LaidOutGlyph& mine = made.digits[d]->Glyphs()[0];
            const LaidOutGlyph& theirs = whole->Glyphs()[i];
            // The comparison is exact on purpose: pen is summed here in the same order as in
            // QueueNumber, so a match means the same positions to the bit. A kerned pair shifts x
            // and a substituted glyph changes its index, and either one ends the check.
            usable = theirs.face == mine.face && theirs.glyph == mine.glyph && theirs.x == pen && theirs.y == mine.y;
            pen += made.advance[d];
        }
    }
    // A negative answer is kept too, so an unsuitable font is tested once per size and not at
    // every number.
    made.sideBySide = usable;
    return made;
}

} // namespace

HRESULT CreateTextFont(TextFont& font, const wchar_t* family)
{
    font.created = true;
    font.fontFamily = family;
    HRESULT result = fontFactory->CreateFontWrapper(GraphicsContext.device, family, &font.wrapper);
    lastResult = result;
    // Anything but S_OK counts as failure, other success codes included. The members not reached
    // stay empty, which Usable detects.
    if (result != S_OK) return result;
    result = font.wrapper->GetDWriteFactory(&font.writeFactory);
    lastResult = result;
    if (result != S_OK) return result;
    result = font.writeFactory->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                 DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"", &font.textFormat);
    lastResult = result;
    if (result != S_OK) return result;
    result = fontFactory->CreateTextGeometry(&font.textGeometry);
    lastResult = result;
    return result;
}

HRESULT CreateFonts()
{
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
        // The wrapper can be used unchecked here, as a failure of either font has already returned
        // above.
        const FontFileInfo& info = font->wrapper->FontFile();
        WriteLog(L"Font \"" + std::wstring(font->fontFamily) + L"\": " +
                     std::wstring(info.family.begin(), info.family.end()) + L" (" +
                     std::wstring(info.file.begin(), info.file.end()) + L")\n",
                 0, true);
    }
    lastResult = S_OK;
    return S_OK;
}

// The nth text since the last flush is compared with entry n, and an equal text keeps its layout.
// If a frame queues "A 1" and "B", and the next one "A 2" and "B", only slot 0 is rebuilt.
// usedCount never exceeds entries.size(), so a text without a slot is appended exactly at index n.
void QueueText(TextFont& font, std::wstring_view text, float x, float y, float size, std::uint32_t color,
               std::uint32_t flags)
{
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
        // Taken before the move below: the layout object stays where it is when its ownership
        // passes to the entry, so the pointer remains good.
        layout = built.get();
        font.entries.push_back({Clock(), std::wstring(text), std::move(built)});
    }
    // This only adds glyphs to textGeometry; nothing is drawn until FlushText.
    font.wrapper->AnalyzeTextLayout(GraphicsContext.context, layout, x, y, color, flags | FW1_NOFLUSH,
                                    font.textGeometry.get());
    ++font.usedCount;
}

void QueueNumber(TextFont& font, std::uint64_t value, float x, float y, float size, std::uint32_t color)
{
    if (!Usable(font)) return;
    // The largest 64-bit value has 20 digits, so 24 places are enough. The do loop gives "0" for
    // zero, and the remainders come out last digit first (407 as 7, 0, 4), hence the reverse.
    wchar_t text[24];
    std::size_t length = 0;
    do {
        text[length++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::reverse(text, text + length);
    const DigitLayouts& digits = DigitsAt(font, size);
    if (!digits.sideBySide) {
        QueueText(font, std::wstring_view(text, length), x, y, size, color, 0);
        return;
    }
    // The pen advances as the layout of the whole number would move it.
    float pen = 0.0f;
    // With advances of 9, the digits of 407 are set at x, x + 9 and x + 18.
    for (std::size_t i = 0; i < length; ++i) {
        const int d = text[i] - L'0';
        font.wrapper->AnalyzeTextLayout(GraphicsContext.context, digits.digits[d].get(), x + pen, y, color, FW1_NOFLUSH,
                                        font.textGeometry.get());
        pen += digits.advance[d];
    }
}

float DigitAdvance(TextFont& font, float size)
{
    if (!Usable(font)) return 0.6f * size;
    const DigitLayouts& digits = DigitsAt(font, size);
    float widest = 0.0f;
    for (const float advance : digits.advance) widest = std::max(widest, advance);
    // The widest advance is 0 when the first digit could not be measured; the estimate then keeps
    // callers from laying out numbers of no width (6 at size 10).
    return widest > 0.0f ? widest : 0.6f * size;
}

void FlushText(TextFont& font)
{
    if (!Usable(font)) return;
    // The queuing calls passed FW1_NOFLUSH, so the flush they put off has to happen here, before
    // the geometry is drawn.
    font.wrapper->Flush(GraphicsContext.context);
    font.wrapper->DrawGeometry(GraphicsContext.context, font.textGeometry.get(), nullptr, nullptr, FW1_RESTORESTATE);
    font.usedCount = 0;
    // Runs after usedCount is back to 0, so no slot in use can shift. Erasing brings the next
    // entry to index i, which is why i stays put then. An entry built at 1000 goes at the first
    // flush whose clock is past 121000.
    for (std::size_t i = 0; i < font.entries.size();) {
        // 64-bit so that a clock near the top of its range cannot overflow the sum.
        if (static_cast<std::int64_t>(font.entries[i].createdAt) + kTextEntryLifetime < Clock())
            font.entries.erase(font.entries.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void PrimeFont(TextFont& font)
{
    if (!Usable(font)) return;
    font.wrapper->DrawString(GraphicsContext.context, L"", 10.0f, 0.0f, 0.0f, 0xFF000000u, 0);
    // Leaves the geometry empty for the next FlushText; text queued earlier in the same frame
    // would be lost, so priming belongs before any queuing.
    font.textGeometry->Clear();
}
