// The font wrapper without a display: font lookup, sizes, shaping, measuring, atlas and geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fonts/font_wrapper.h"
#include "platform/test_hooks.h"

namespace {

// Drives the text path without a device or context: Layout turns a string into a TextLayout,
// AnalyzeTextLayout turns that into quads in a TextGeometry, and InkBounds reduces the quads to a
// box for position checks. Width takes the other route, through MeasureString, and several tests
// check that both agree. The factory and wrappers held here are built once and shared by most
// tests, so glyphs one test rasterises may still be cached for the next. The rasterisation test
// therefore builds its own wrapper, and checks on the global fontCounters compare with a value
// read beforehand. The atlas tests at the end use a GlyphAtlas directly.
struct Fonts {
    std::shared_ptr<FontFactory> factory;
    std::shared_ptr<FontWrapper> arial;
    std::shared_ptr<FontWrapper> consolas;
    std::shared_ptr<WriteFactory> write;
};

// Built on the first call, by whichever test runs first, and kept until the program exits. A
// failed expectation in here is reported under that first test only.
Fonts& SharedFonts()
{
    static Fonts fonts = [] {
        Fonts f;
        EXPECT_EQ(FW1CreateFactory(FW1_VERSION, &f.factory), S_OK);
        EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, L"Arial", &f.arial), S_OK);
        EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, L"Consolas", &f.consolas), S_OK);
        EXPECT_EQ(f.arial->GetDWriteFactory(&f.write), S_OK);
        return f;
    }();
    return fonts;
}

// Width by advances, not by ink: trailing blanks count, which the segment tests rely on. Wrapping
// is off, so a long text stays on one line whatever the box's width.
float Width(FontWrapper& wrapper, const std::wstring& text, const wchar_t* family, float size)
{
    FW1_RECTF box = {0, 0, 1920, 1080};
    FW1_RECTF r = wrapper.MeasureString(text.c_str(), family, size, &box, FW1_NOWORDWRAP);
    return r.Right - r.Left;
}

// The layout box is 0 high and by default 0 wide. Centred in both directions, the text then lies
// around the point passed to AnalyzeTextLayout; otherwise that point is the text's top left
// corner.
std::unique_ptr<TextLayout> Layout(const std::wstring& text, const wchar_t* family, float size, bool centred,
                                   float maxWidth = 0, UINT wrapping = DWRITE_WORD_WRAPPING_NO_WRAP)
{
    auto& f = SharedFonts();
    // The format dies when this function returns while the layout lives on, so a layout must not
    // depend on its format after creation.
    std::unique_ptr<TextFormat> format;
    EXPECT_EQ(f.write->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                        DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"", &format),
              S_OK);
    std::unique_ptr<TextLayout> layout;
    EXPECT_EQ(
        f.write->CreateTextLayout(text.c_str(), static_cast<UINT>(text.size()), format.get(), maxWidth, 0, &layout),
        S_OK);
    // The range has to span the whole text, since the setters refuse a partial one. For an empty
    // text it is {0, 0}, which must still succeed.
    DWRITE_TEXT_RANGE all = {0, static_cast<UINT>(text.size())};
    layout->SetWordWrapping(wrapping);
    if (centred) {
        layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }
    // Replaces the format's 16, so one fixed format serves every size the tests ask for.
    EXPECT_EQ(layout->SetFontSize(size, all), S_OK);
    return layout;
}

// Starts inside out, so the first vertex replaces all four sides. With no vertices it stays so,
// with left greater than right.
struct Bounds {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};

// Takes the corners of the glyph quads rather than the inked texels, one reason the callers
// compare with a tolerance.
Bounds InkBounds(const TextGeometry& geometry)
{
    Bounds b;
    for (const TextVertex& v : geometry.Vertices()) {
        b.left = std::min(b.left, v.x);
        b.right = std::max(b.right, v.x);
        b.top = std::min(b.top, v.y);
        b.bottom = std::max(b.bottom, v.y);
    }
    return b;
}

} // namespace

TEST(FontWrapper, FamiliesResolveToMetricCompatibleAndMonospacedFonts)
{
    auto& f = SharedFonts();
    // Stops here if the shared fonts could not be made, before the pointers are followed.
    ASSERT_TRUE(f.arial && f.consolas);
    EXPECT_EQ(f.arial->FontFile().family, "Liberation Sans");
    EXPECT_NE(f.arial->FontFile().file.find("LiberationSans-Regular"), std::string::npos);
    const std::string& mono = f.consolas->FontFile().family;
    EXPECT_TRUE(mono == "Liberation Mono" || mono == "DejaVu Sans Mono") << mono;
    // Monospaced: narrow and wide letters advance alike.
    EXPECT_FLOAT_EQ(Width(*f.consolas, L"iiii", L"Consolas", 12), Width(*f.consolas, L"MMMM", L"Consolas", 12));
    EXPECT_GT(Width(*f.arial, L"MMMM", L"Arial", 12), 2 * Width(*f.arial, L"iiii", L"Arial", 12));
}

// A wrapper is made by strict lookup: an unknown name is a missing font, not a reason to fall back
// to a default family. An empty or null name is a bad argument instead, and none of these failures
// may fill the output pointer.
TEST(FontWrapper, FamiliesThatResolveToNothingFail)
{
    auto& f = SharedFonts();
    std::shared_ptr<FontWrapper> wrapper;
    EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, L"No Such Family Qz", &wrapper), DWRITE_E_NOFONT);
    EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, L"", &wrapper), E_INVALIDARG);
    EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, nullptr, &wrapper), E_INVALIDARG);
    EXPECT_FALSE(wrapper);
    std::shared_ptr<FontFactory> other;
    EXPECT_EQ(FW1CreateFactory(0x1000, &other), E_INVALIDARG);
}

// An injected failure belongs to one operation and is used up by the next call of it, so the same
// call made again succeeds. The results go to local pointers to leave the shared fonts alone.
TEST(FontWrapper, InjectedFailuresHitOnlyTheNextCall)
{
    auto& f = SharedFonts();
    std::shared_ptr<FontWrapper> wrapper;
    SetFontFailure(FontOperation::CreateFontWrapper, E_OUTOFMEMORY);
    EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, L"Arial", &wrapper), E_OUTOFMEMORY);
    EXPECT_EQ(f.factory->CreateFontWrapper(nullptr, L"Arial", &wrapper), S_OK);
    std::shared_ptr<FontFactory> factory;
    SetFontFailure(FontOperation::CreateFactory, E_FAIL);
    EXPECT_EQ(FW1CreateFactory(FW1_VERSION, &factory), E_FAIL);
    EXPECT_EQ(FW1CreateFactory(FW1_VERSION, &factory), S_OK);
}

// Arial's (and Liberation Sans') "M" advances 1706/2048 em and its lines are 2355/2048 em apart.
TEST(FontWrapper, SizesAreDirectWriteUnitsOfOnePixelAt96Dpi)
{
    auto& f = SharedFonts();
    for (float size : {12.0f, 30.0f, 100.0f}) {
        // At size 100 the M is 83.30 wide, so rounding advances to whole pixels would fail here.
        // Sizes 12 and 30 alone would not show it: 9.996 and 24.990 lie within 0.01 of a whole
        // number.
        EXPECT_NEAR(Width(*f.arial, L"M", L"Arial", size), size * 1706.0f / 2048.0f, 0.01f) << size;
        FW1_RECTF box = {0, 0, 1920, 1080};
        FW1_RECTF r = f.arial->MeasureString(L"M", L"Arial", size, &box, 0);
        // The height is that of the line, not of the letter: 13.80 at size 12.
        EXPECT_NEAR(r.Bottom - r.Top, size * 2355.0f / 2048.0f, 0.01f) << size;
    }
}

// Lets a caller draw a line in pieces, each placed at the measured end of the one before. That
// works only if blanks at the end of a piece count, hence the cases ending in one and three
// blanks.
TEST(FontWrapper, MeasuredSegmentsAddUpToTheWholeText)
{
    auto& f = SharedFonts();
    struct Case {
        FontWrapper* wrapper;
        const wchar_t* family;
        std::wstring first, second;
    } cases[] = {
        {f.consolas.get(), L"Consolas", L"Loading shaders...", L" done!"},
        {f.arial.get(), L"Arial", L"Frame rate: ", L"59.9"},
        {f.arial.get(), L"Arial", L"trailing   ", L"x"},
    };
    for (const Case& c : cases) {
        float a = Width(*c.wrapper, c.first, c.family, 12), b = Width(*c.wrapper, c.second, c.family, 12);
        EXPECT_NEAR(a + b, Width(*c.wrapper, c.first + c.second, c.family, 12), 1e-3f);
    }
    EXPECT_GT(Width(*f.arial, L"a ", L"Arial", 12), Width(*f.arial, L"a", L"Arial", 12));
    EXPECT_EQ(Width(*f.arial, L"", L"Arial", 12), 0.0f);
}

TEST(FontWrapper, DrawnSegmentsJoinWithoutGapOrOverlap)
{
    // The second segment placed at the measured width draws exactly where the whole text draws it.
    auto& f = SharedFonts();
    std::wstring first = L"Loading shaders...", second = L" done!";
    float x0 = 20.0f, y0 = 100.0f;
    float w = Width(*f.consolas, first, L"Consolas", 12);
    auto whole = Layout(first + second, L"Consolas", 12, false);
    auto tail = Layout(second, L"Consolas", 12, false);
    TextGeometry wholeGeometry, tailGeometry;
    f.consolas->AnalyzeTextLayout(nullptr, whole.get(), x0, y0, 0xFFFFFFFF, FW1_NOFLUSH, &wholeGeometry);
    f.consolas->AnalyzeTextLayout(nullptr, tail.get(), x0 + w, y0, 0xFFFFFFFF, FW1_NOFLUSH, &tailGeometry);
    const auto& all = wholeGeometry.Vertices();
    const auto& end = tailGeometry.Vertices();
    ASSERT_FALSE(end.empty());
    // Keeps the unsigned subtraction below from wrapping round.
    ASSERT_GE(all.size(), end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        // Lines the two up from the end. Blanks make no quads, so the whole text has 17 + 5 glyphs
        // and the tail's first vertex is compared with the first vertex of glyph 17, counting from
        // 0.
        const TextVertex& expected = all[all.size() - end.size() + i];
        EXPECT_EQ(end[i].x, expected.x) << i;
        EXPECT_EQ(end[i].y, expected.y) << i;
    }
}

TEST(FontWrapper, CentredTextInkIsCentredOnItsPoint)
{
    auto& f = SharedFonts();
    for (float size : {12.0f, 30.0f, 64.0f}) {
        // Capitals have no descenders, so their ink lies close to the middle of the line. The
        // tolerance grows with the size to cover the rest: 1.24 pixels at 12, 2.28 at 64.
        auto layout = Layout(L"HOLD", L"Arial", size, true);
        TextGeometry geometry;
        f.arial->AnalyzeTextLayout(nullptr, layout.get(), 640, 200, 0xFFFFFFFF, FW1_NOFLUSH, &geometry);
        Bounds b = InkBounds(geometry);
        EXPECT_NEAR((b.left + b.right) * 0.5f, 640.0f, 1.0f + size * 0.02f) << size;
        EXPECT_NEAR((b.top + b.bottom) * 0.5f, 200.0f, 1.0f + size * 0.02f) << size;
    }
}

TEST(FontWrapper, LeftTextStartsAtItsPointAndCarriesItsColour)
{
    auto& f = SharedFonts();
    auto layout = Layout(L"Hello", L"Arial", 20, false);
    TextGeometry geometry;
    f.arial->AnalyzeTextLayout(nullptr, layout.get(), 100, 50, 0x8044CCFF, FW1_NOFLUSH, &geometry);
    Bounds b = InkBounds(geometry);
    EXPECT_GE(b.left, 100.0f);
    EXPECT_LE(b.left, 104.0f);                                      // the H's left side bearing
    EXPECT_GE(b.top, 50.0f);                                        // below the line's top
    // No letter of "Hello" goes below the baseline, so the lowest corner is the baseline itself:
    // 50 + 18.11 = 68.11.
    EXPECT_NEAR(b.bottom, 50.0f + 20.0f * 1854.0f / 2048.0f, 1.0f); // on the baseline
    EXPECT_EQ(geometry.Vertices().size(), TextGeometry::kVerticesPerGlyph * 5);
    for (const TextVertex& v : geometry.Vertices()) EXPECT_EQ(v.color, 0x8044CCFFu);
}

TEST(FontWrapper, UnusualTextsLayOutWithoutFailing)
{
    auto& f = SharedFonts();
    constexpr std::size_t kQuad = TextGeometry::kVerticesPerGlyph;
    struct Case {
        std::wstring text;
        // A range, because the quad count is not fixed for the missing glyphs or the embedded NUL.
        // Where both ends are equal the count is exact: the two-line text has 7 + 7 letters, and
        // its blanks and line ends add nothing.
        std::size_t minVertices, maxVertices;
    } cases[] = {
        {L"", 0, 0},
        {L"   ", 0, 0},
        {std::wstring(10000, L'W'), kQuad * 10000, kQuad * 10000},
        {std::wstring(70000, L'x'), kQuad * 70000, kQuad * 70000}, // more glyphs than 16 bits count
        {L"\uE000\U0010FFFD\U0001F600", kQuad, 3 * kQuad},         // the font lacks these: its missing-glyph box
        {std::wstring(L"a\0b", 3), kQuad, 2 * kQuad},
        {L"line one\nline two\r\n", kQuad * 14, kQuad * 14},
    };
    for (const Case& c : cases) {
        auto layout = Layout(c.text, L"Arial", 16, true);
        TextGeometry geometry;
        f.arial->AnalyzeTextLayout(nullptr, layout.get(), 10, 10, 0xFFFFFFFF, FW1_NOFLUSH, &geometry);
        EXPECT_GE(geometry.Vertices().size(), c.minVertices) << c.text.size();
        EXPECT_LE(geometry.Vertices().size(), c.maxVertices) << c.text.size();
    }
    DWRITE_TEXT_METRICS m = {};
    // Two full lines of 18.40 each give 36.80.
    auto twoLines = Layout(L"line one\nline two", L"Arial", 16, false);
    twoLines->GetMetrics(&m);
    EXPECT_EQ(m.lineCount, 2u);
    EXPECT_NEAR(m.height, 2 * 16.0f * 2355.0f / 2048.0f, 0.01f);
}

// In a box 40 wide each word gets a line of its own. Without wrapping the same box changes
// nothing: the text runs past it, and the metrics report its real width rather than the box's.
TEST(FontWrapper, WrappingBreaksAtBlanksOnlyWhenAsked)
{
    DWRITE_TEXT_METRICS m = {};
    auto wrapped = Layout(L"one two three", L"Arial", 16, false, 40.0f, DWRITE_WORD_WRAPPING_WRAP);
    wrapped->GetMetrics(&m);
    EXPECT_EQ(m.lineCount, 3u);
    auto unwrapped = Layout(L"one two three", L"Arial", 16, false, 40.0f, DWRITE_WORD_WRAPPING_NO_WRAP);
    unwrapped->GetMetrics(&m);
    EXPECT_EQ(m.lineCount, 1u);
    EXPECT_GT(m.width, 40.0f);
}

TEST(FontWrapper, SettersRejectBadValues)
{
    auto layout = Layout(L"abc", L"Arial", 16, false);
    EXPECT_EQ(layout->SetFontSize(0.0f, {0, 3}), E_INVALIDARG);
    // NaN needs its own case, as a check such as "size <= 0" is false for it.
    EXPECT_EQ(layout->SetFontSize(NAN, {0, 3}), E_INVALIDARG);
    EXPECT_EQ(layout->SetFontSize(12.0f, {1, 2}), E_INVALIDARG); // only whole-text ranges
    EXPECT_EQ(layout->SetFontFamilyName(L"", {0, 3}), E_INVALIDARG);
    EXPECT_EQ(layout->SetTextAlignment(7), E_INVALIDARG);
    // The refused calls must leave the size as it was.
    EXPECT_EQ(layout->FontSize(), 16.0f);
}

TEST(FontWrapper, GlyphsAreRasterisedOncePerGlyphSizeModeAndPhase)
{
    std::shared_ptr<FontFactory> factory;
    std::shared_ptr<FontWrapper> wrapper;
    ASSERT_EQ(FW1CreateFactory(FW1_VERSION, &factory), S_OK);
    ASSERT_EQ(factory->CreateFontWrapper(nullptr, L"Arial", &wrapper), S_OK);
    auto layout = Layout(L"abc", L"Arial", 16, false);
    TextGeometry geometry;
    // The counter also holds what earlier tests rasterised, so only the difference from here on
    // means anything.
    std::uint64_t before = fontCounters.glyphsRasterised;
    // Returns the total since `before`, not the count for this call: an unchanged result means
    // every glyph came from the cache.
    auto rasterised = [&](float x, float y, UINT flags) {
        wrapper->AnalyzeTextLayout(nullptr, layout.get(), x, y, 0xFFFFFFFF, FW1_NOFLUSH | flags, &geometry);
        return fontCounters.glyphsRasterised - before;
    };
    EXPECT_EQ(rasterised(0, 0, 0), 3u);
    EXPECT_EQ(rasterised(50, 17, 0), 3u); // same phases: nothing new
    EXPECT_EQ(rasterised(0, 0, FW1_ALIASED), 6u);
    EXPECT_EQ(rasterised(0.3f, 0, FW1_ALIASED), 6u); // aliased glyphs snap to whole pixels
    // Half a pixel to the right gives at least one of the three letters a new phase, and at most
    // all three, hence 7 to 9.
    std::uint64_t shifted = rasterised(0.5f, 0, 0);
    EXPECT_GT(shifted, 6u);
    EXPECT_LE(shifted, 9u);
    // 7.5 has the same fraction as 0.5 and whole-pixel moves keep the phase, so nothing new is
    // drawn.
    EXPECT_EQ(rasterised(7.5f, 3, 0), shifted);
    auto bigger = Layout(L"abc", L"Arial", 17, false);
    wrapper->AnalyzeTextLayout(nullptr, bigger.get(), 0, 0, 0xFFFFFFFF, FW1_NOFLUSH, &geometry);
    EXPECT_EQ(fontCounters.glyphsRasterised - before, shifted + 3);
    // The quads' texels hold the glyph's coverage.
    const TextVertex& corner = geometry.Vertices().front();
    // Counts covered texels in a 10 by 12 block from the first vertex's u and v, which are used
    // directly as texel positions in the atlas.
    int inked = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x)
            inked += wrapper->Atlas().At(static_cast<int>(corner.u) + x, static_cast<int>(corner.v) + y) > 0;
    EXPECT_GT(inked, 10);
}

TEST(GlyphAtlas, PacksWithoutOverlapAndGrowsWhenFull)
{
    GlyphAtlas atlas;
    struct Cell {
        int x, y, w, h;
    };
    std::vector<Cell> cells;
    std::uint64_t growths = fontCounters.atlasGrowths;
    for (int i = 0; i < 600; ++i) {
        // Widths run from 10 to 32 and heights from 12 to 28, on cycles of 23 and 17, so
        // neighbouring cells differ in both.
        Cell c = {0, 0, 10 + i % 23, 12 + i % 17};
        ASSERT_TRUE(atlas.Allocate(c.w, c.h, &c.x, &c.y)) << i;
        EXPECT_LE(c.x + c.w, atlas.Width());
        EXPECT_LE(c.y + c.h, atlas.Height());
        cells.push_back(c);
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            const Cell &a = cells[i], &b = cells[j];
            // Cells may touch but not overlap. With a at 0 and 10 wide, b at 10 passes (10 < 11)
            // and b at 9 fails (10 < 10). Being apart on one axis is enough.
            bool apart = a.x + a.w < b.x + 1 || b.x + b.w < a.x + 1 || a.y + a.h < b.y + 1 || b.y + b.h < a.y + 1;
            ASSERT_TRUE(apart) << i << " " << j;
        }
    EXPECT_GT(atlas.Height(), GlyphAtlas::kInitialHeight);
    EXPECT_GT(fontCounters.atlasGrowths, growths);

    int x = 0, y = 0;
    // A cell as wide as the atlas or as high as its limit is refused, and so is an empty one.
    EXPECT_FALSE(atlas.Allocate(GlyphAtlas::kWidth, 10, &x, &y));
    EXPECT_FALSE(atlas.Allocate(10, GlyphAtlas::kMaxHeight, &x, &y));
    EXPECT_FALSE(atlas.Allocate(0, 10, &x, &y));
    // Ends because growth stops at kMaxHeight; after that a full atlas refuses the cell.
    while (atlas.Allocate(500, 500, &x, &y)) {
    }
    EXPECT_EQ(atlas.Height(), GlyphAtlas::kMaxHeight);
}

TEST(GlyphAtlas, RemembersChangedRowsUntilUploaded)
{
    GlyphAtlas atlas;
    // A new atlas counts as resized until its first upload.
    EXPECT_TRUE(atlas.Resized());
    atlas.MarkUploaded();
    EXPECT_FALSE(atlas.Resized());
    // The dirty rows run from the first up to but not including the last, so equal values mean
    // nothing is waiting. The 3 rows written at y below give y and y + 3.
    EXPECT_EQ(atlas.FirstDirtyRow(), atlas.LastDirtyRow());
    int x = 0, y = 0;
    ASSERT_TRUE(atlas.Allocate(4, 3, &x, &y));
    std::uint8_t pixels[12];
    std::fill(std::begin(pixels), std::end(pixels), 200);
    atlas.Write(x, y, 4, 3, pixels, 4);
    EXPECT_EQ(atlas.FirstDirtyRow(), y);
    EXPECT_EQ(atlas.LastDirtyRow(), y + 3);
    EXPECT_EQ(atlas.At(x + 3, y + 2), 200);
    // One texel right of the written block stays 0, so the write kept to its 4 columns.
    EXPECT_EQ(atlas.At(x + 4, y + 2), 0);
    atlas.MarkUploaded();
    EXPECT_EQ(atlas.FirstDirtyRow(), atlas.LastDirtyRow());
}

// A layout built into one that was held keeps its storage but none of its settings: it lays out
// exactly as a fresh one, whatever the held one had been set to.
TEST(FontWrapper, LayoutBuiltIntoAHeldOneLaysOutAsAFreshOne)
{
    auto& f = SharedFonts();
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(f.write->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                        DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"", &format),
              S_OK);
    const std::wstring first = L"a long first text, centred and wrapped in a narrow box";
    // Family, size, alignment, width and wrapping all differ from the format used next, so any
    // setting left behind would show in the comparison.
    std::unique_ptr<TextLayout> held = Layout(first, L"Consolas", 40.0f, true, 60.0f, DWRITE_WORD_WRAPPING_WRAP);
    ASSERT_GT(held->Glyphs().size(), 20u); // shaped, with its own settings
    const TextLayout* storage = held.get();

    const std::wstring second = L"FPS: 59";
    // `held` is not null here, which is what makes the call reuse the object; the null `fresh`
    // gets a new one.
    ASSERT_EQ(f.write->CreateTextLayout(second.c_str(), static_cast<UINT>(second.size()), format.get(), 0, 0, &held),
              S_OK);
    EXPECT_EQ(held.get(), storage);
    std::unique_ptr<TextLayout> fresh;
    ASSERT_EQ(f.write->CreateTextLayout(second.c_str(), static_cast<UINT>(second.size()), format.get(), 0, 0, &fresh),
              S_OK);

    EXPECT_EQ(held->Text(), second);
    EXPECT_EQ(held->FontSize(), 16.0f);
    DWRITE_TEXT_METRICS a = {}, b = {};
    ASSERT_EQ(held->GetMetrics(&a), S_OK);
    ASSERT_EQ(fresh->GetMetrics(&b), S_OK);
    // Leftover centring would show in left and top, a leftover size in width and height, and
    // leftover wrapping in the line count.
    EXPECT_EQ(a.lineCount, b.lineCount);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    ASSERT_EQ(held->Glyphs().size(), fresh->Glyphs().size());
    for (std::size_t i = 0; i < fresh->Glyphs().size(); ++i) {
        EXPECT_EQ(held->Glyphs()[i].face, fresh->Glyphs()[i].face) << i;
        EXPECT_EQ(held->Glyphs()[i].glyph, fresh->Glyphs()[i].glyph) << i;
        EXPECT_EQ(held->Glyphs()[i].x, fresh->Glyphs()[i].x) << i;
        EXPECT_EQ(held->Glyphs()[i].y, fresh->Glyphs()[i].y) << i;
    }
}

// A layout takes `length` characters of a buffer with no terminator (one digit on the stack, a slice
// of a longer text) and never reads past them; a NUL inside them still ends the text.
TEST(FontWrapper, LayoutsReadOnlyTheCharactersTheyAreGiven)
{
    auto& f = SharedFonts();
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(f.write->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                        DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"", &format),
              S_OK);
    const auto digit = std::make_unique<wchar_t>(L'7'); // heap, so AddressSanitizer sees a read past it
    std::unique_ptr<TextLayout> layout;
    // The same `layout` is passed to the later calls too, so each check also shows that the
    // previous text was replaced.
    ASSERT_EQ(f.write->CreateTextLayout(digit.get(), 1, format.get(), 0, 0, &layout), S_OK);
    EXPECT_EQ(layout->Text(), L"7");

    const wchar_t slice[] = {L'a', L'b', L'c', L'd'};
    ASSERT_EQ(f.write->CreateTextLayout(slice, 2, format.get(), 0, 0, &layout), S_OK);
    EXPECT_EQ(layout->Text(), L"ab");

    const wchar_t cut[] = {L'x', L'\0', L'y'};
    ASSERT_EQ(f.write->CreateTextLayout(cut, 3, format.get(), 0, 0, &layout), S_OK);
    EXPECT_EQ(layout->Text(), L"x");
}
