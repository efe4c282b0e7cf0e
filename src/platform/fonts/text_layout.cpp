// Text formats and layouts: the font collection, the layouts' lines, shaping and metrics. The same on
// every platform; fonts, shaping and glyph images come from the platform's glyph source
// (glyph_source.h). The wrapper that draws the layouts is font_wrapper.cpp.
#include "platform/fonts/font_wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/fonts/font_wrapper_internal.h"
#include "platform/fonts/glyph_source.h"

namespace {

// Converts one character at a time with the C locale's rules, so the length never changes. Used
// for lookup keys, not for the name passed to the source.
std::wstring Lower(const std::wstring& s)
{
    std::wstring lower = s;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

} // namespace

// ---- The collection ---------------------------------------------------------------------------

FontCollection::FontCollection(std::unique_ptr<GlyphSource> glyphSource) : source(std::move(glyphSource)) {}

// Asks the source once per combination of family, weight, style, stretch and strictness, and
// answers from the map afterwards.
FontFace* FontCollection::Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                               FontFileInfo* info)
{
    // Names that differ only in case share an entry. Strictness is part of the key because a
    // strict search can fail where a loose one finds a fallback.
    auto key = std::make_tuple(Lower(family), weight, style, stretch, strict);
    auto known = lookups.find(key);
    if (known == lookups.end()) {
        Lookup lookup = {};
        // An empty family never reaches the source and simply has no face.
        lookup.face = family.empty() ? nullptr : source->Find(family, weight, style, stretch, strict, &lookup.info);
        lookup.info.requestedFamily = family;
        // Null results are stored too, so a family that is not there is searched for once, not at
        // each layout.
        known = lookups.emplace(key, lookup).first;
    }
    // *info is written only when there is a face; otherwise the caller's value stays.
    if (info && known->second.face) *info = known->second.info;
    return known->second.face;
}

// ---- Write factory, format, layout ------------------------------------------------------------

WriteFactory::WriteFactory(std::shared_ptr<FontCollection> fontCollection) : fonts(std::move(fontCollection)) {}

// Only records the request. No font is looked up here, so an unknown family still succeeds; the
// face is sought when a layout is shaped.
HRESULT WriteFactory::CreateTextFormat(const wchar_t* family, void* /*collection*/, UINT weight, UINT style,
                                       UINT stretch, float size, const wchar_t* /*locale*/,
                                       std::unique_ptr<TextFormat>* format)
{
    // Comes before the argument checks, so an injected failure is returned whatever the arguments
    // are.
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateTextFormat)) return injected;
    if (!format || !family || !*family || !ValidSize(size)) return E_INVALIDARG;
    auto created = std::make_unique<TextFormat>();
    created->family = family;
    created->weight = weight;
    created->style = style;
    created->stretch = stretch;
    created->size = size;
    *format = std::move(created);
    return S_OK;
}

HRESULT WriteFactory::CreateTextLayout(const wchar_t* text, UINT length, const TextFormat* format, float maxWidth,
                                       float maxHeight, std::unique_ptr<TextLayout>* layout)
{
    if (!layout || !text || !format) return E_INVALIDARG;
    // A layout passed in is refilled instead of replaced, which keeps its storage. Each setting
    // must therefore be assigned below, or the previous text's value would carry over.
    if (!*layout) layout->reset(new TextLayout());
    TextLayout& created = **layout;
    created.collection = fonts;
    // The text is `length` characters, as DirectWrite takes it: no terminator is read past them.
    const std::wstring_view given(text, length);
    // The text also ends at the first null character: "ab", a null and "cd" with length 5 gives
    // "ab". Without one, find returns npos and substr takes it all.
    created.text.assign(given.substr(0, given.find(L'\0')));
    created.family = format->family;
    created.weight = format->weight;
    created.style = format->style;
    created.stretch = format->stretch;
    created.size = format->size;
    // Negative and non-finite limits become 0. With wrapping on, a zero width breaks the text
    // after each run of blanks.
    created.maxWidth = std::isfinite(maxWidth) ? std::max(0.0f, maxWidth) : 0.0f;
    created.maxHeight = std::isfinite(maxHeight) ? std::max(0.0f, maxHeight) : 0.0f;
    created.wrapping = DWRITE_WORD_WRAPPING_WRAP;
    created.textAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
    created.paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
    // Nothing is shaped yet; the first GetMetrics or Glyphs does it, so setters called before that
    // cost no extra shaping.
    created.shaped = false;
    created.glyphs.clear();
    created.metrics = {};
    ++fontCounters.layoutsBuilt;
    return S_OK;
}

TextLayout::~TextLayout() = default;

// A layout has one size and one family for its whole text, so the setters accept only ranges that
// cover it. A length past the end is fine, and empty text accepts {0, 0}.
bool TextLayout::CoversText(DWRITE_TEXT_RANGE range) const
{
    return range.startPosition == 0 && range.length >= text.size();
}

// Like the setters below, rejects a bad value without changing anything, and discards the shaping
// only when the value really differs.
HRESULT TextLayout::SetWordWrapping(UINT value)
{
    if (value != DWRITE_WORD_WRAPPING_WRAP && value != DWRITE_WORD_WRAPPING_NO_WRAP) return E_INVALIDARG;
    if (value != wrapping) shaped = false;
    wrapping = value;
    return S_OK;
}

HRESULT TextLayout::SetTextAlignment(UINT value)
{
    // Relies on CENTER being the highest accepted constant; values above it are refused.
    if (value > DWRITE_TEXT_ALIGNMENT_CENTER) return E_INVALIDARG;
    // Glyph positions are stored with the alignment already added, so a new alignment needs a full
    // Shape.
    if (value != textAlignment) shaped = false;
    textAlignment = value;
    return S_OK;
}

HRESULT TextLayout::SetParagraphAlignment(UINT value)
{
    if (value > DWRITE_PARAGRAPH_ALIGNMENT_CENTER) return E_INVALIDARG;
    if (value != paragraphAlignment) shaped = false;
    paragraphAlignment = value;
    return S_OK;
}

HRESULT TextLayout::SetFontSize(float value, DWRITE_TEXT_RANGE range)
{
    if (!ValidSize(value) || !CoversText(range)) return E_INVALIDARG;
    if (value != size) shaped = false;
    size = value;
    return S_OK;
}

HRESULT TextLayout::SetFontFamilyName(const wchar_t* value, DWRITE_TEXT_RANGE range)
{
    if (!value || !*value || !CoversText(range)) return E_INVALIDARG;
    // This comparison is case-sensitive: a new spelling of the same family shapes again, although
    // the collection finds the same entry.
    if (family != value) shaped = false;
    family = value;
    return S_OK;
}

HRESULT TextLayout::GetMetrics(DWRITE_TEXT_METRICS* out)
{
    if (!out) return E_INVALIDARG;
    Shape();
    *out = metrics;
    return S_OK;
}

// The reference is to the layout's own vector; after a setter changes something, the next Glyphs
// or GetMetrics rewrites it.
const std::vector<LaidOutGlyph>& TextLayout::Glyphs()
{
    Shape();
    return glyphs;
}

namespace {

// One shaped glyph of a paragraph, before lines are placed.
struct ShapedGlyph {
    std::uint32_t glyph;
    // Counted from the start of the paragraph, not of the line.
    float penX; // start of its advance
    float advance;
    float offsetX;
    float offsetY;
    bool blank; // a break opportunity follows it
};

// Characters a line may break after. A no-break space is not among them, so it holds its
// neighbours together.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == 0x3000;
}

struct Line {
    std::size_t first; // into glyphs
    std::size_t count;
    float start; // pen position of its first glyph in the paragraph
    // Without trailing blanks; this is the width that alignment uses.
    float width;
    float widthWithBlanks;
};

// Working storage of Shape, kept between calls: text that changes every frame is shaped without
// allocating once these have grown to fit it.
struct ShapeScratch {
    std::vector<SourceGlyph> sourceGlyphs;
    std::vector<ShapedGlyph> shapedGlyphs;
    std::vector<Line> lines;
};

// One per thread, so layouts on different threads need no lock. The next Shape on the thread
// overwrites it, so nothing may keep a reference to its contents.
ShapeScratch& Scratch()
{
    thread_local ShapeScratch scratch;
    return scratch;
}

} // namespace

// Splits the text into paragraphs, shapes each, breaks it into lines with positions relative to
// the line, and finally moves all lines into place, since vertical alignment needs the total line
// count first.
void TextLayout::Shape()
{
    if (shaped) return;
    // Set even if no face is found below: such a layout stays without glyphs until a setter
    // changes something.
    shaped = true;
    glyphs.clear();
    metrics = {};
    metrics.layoutWidth = maxWidth;
    metrics.layoutHeight = maxHeight;

    FontFace* face = collection ? collection->Find(family, weight, style, stretch, false, nullptr) : nullptr;
    // Without a face the heights are 0, but lines are still counted.
    float ascent = face ? face->ascent * size : 0.0f;
    float lineHeight = face ? (face->ascent + face->descent + face->lineGap) * size : 0.0f;

    ShapeScratch& scratch = Scratch();
    std::vector<Line>& lines = scratch.lines;
    lines.clear();

    std::size_t begin = 0;
    // One pass per paragraph. A final newline starts one more, empty paragraph, so "a\n" has two
    // lines, and empty text has one.
    for (;;) {
        std::size_t end = text.find(L'\n', begin);
        std::size_t stop = end == std::wstring::npos ? text.size() : end;
        std::size_t paragraphEnd = stop;
        // Drops the \r of a \r\n pair. The check against begin keeps an empty paragraph from
        // looking at the character before it.
        if (paragraphEnd > begin && text[paragraphEnd - 1] == L'\r') --paragraphEnd;

        std::vector<ShapedGlyph>& shapedGlyphs = scratch.shapedGlyphs;
        shapedGlyphs.clear();
        if (face && paragraphEnd > begin) {
            const wchar_t* paragraph = text.data() + begin;
            const std::size_t length = paragraphEnd - begin;
            // The result needs no check: on failure the glyph list is empty and the paragraph
            // becomes an empty line.
            collection->Source().Shape(face, paragraph, length, size, &scratch.sourceGlyphs);
            ++fontCounters.textsShaped;
            float pen = 0.0f;
            for (const SourceGlyph& source : scratch.sourceGlyphs) {
                ShapedGlyph g = {};
                g.glyph = source.glyph;
                g.penX = pen;
                g.advance = source.advance;
                g.offsetX = source.offsetX;
                g.offsetY = source.offsetY;
                // A glyph that stands for several characters is judged by the first of them.
                g.blank = source.cluster < length && IsBlank(paragraph[source.cluster]);
                pen += g.advance;
                shapedGlyphs.push_back(g);
            }
        }

        // Break the paragraph into lines: greedy, after blanks, only when wrapping.
        std::size_t lineBegin = 0;
        // Runs at least once, so a paragraph without glyphs still gets its line.
        while (true) {
            std::size_t lineEnd = shapedGlyphs.size();
            if (wrapping == DWRITE_WORD_WRAPPING_WRAP) {
                std::size_t lastBreak = 0;
                for (std::size_t i = lineBegin; i < shapedGlyphs.size(); ++i) {
                    const ShapedGlyph& g = shapedGlyphs[i];
                    float right = g.penX + g.advance - shapedGlyphs[lineBegin].penX;
                    // Blanks never force a break; they may hang past the edge. A word wider than
                    // the line has no earlier break and stays whole. With glyphs 10 wide and a
                    // maxWidth of 50, "aaa bbb" reaches 60 at the second b and breaks after the
                    // blank, at index 4.
                    if (!g.blank && right > maxWidth && lastBreak > lineBegin) {
                        lineEnd = lastBreak;
                        break;
                    }
                    if (g.blank) lastBreak = i + 1;
                }
            }
            Line line = {};
            line.first = glyphs.size();
            line.start = lineBegin < shapedGlyphs.size() ? shapedGlyphs[lineBegin].penX : 0.0f;
            // One past the last glyph that is not blank; if it stays at lineBegin, the line's
            // width is 0.
            std::size_t lastInk = lineBegin;
            for (std::size_t i = lineBegin; i < lineEnd; ++i) {
                const ShapedGlyph& g = shapedGlyphs[i];
                // Subtracting the line's start makes x begin at 0 on each line. The offset is
                // negated because the source counts up and y here grows down.
                glyphs.push_back({face, g.glyph, g.penX - line.start + g.offsetX, -g.offsetY});
                if (!g.blank) lastInk = i + 1;
            }
            line.count = glyphs.size() - line.first;
            if (lineEnd > lineBegin) {
                const ShapedGlyph& last = shapedGlyphs[lineEnd - 1];
                // With glyphs 10 wide, "ab" and one blank measure 30 here and 20 in width.
                line.widthWithBlanks = last.penX + last.advance - line.start;
                line.width = lastInk > lineBegin
                                 ? shapedGlyphs[lastInk - 1].penX + shapedGlyphs[lastInk - 1].advance - line.start
                                 : 0.0f;
            }
            lines.push_back(line);
            if (lineEnd >= shapedGlyphs.size()) break;
            lineBegin = lineEnd;
        }

        if (end == std::wstring::npos) break;
        begin = end + 1;
    }
    float height = lineHeight * static_cast<float>(lines.size());
    // Negative when the text is taller than the box: a height of 40 in a maxHeight of 30 starts at
    // -5 centered and at -10 at the far edge.
    float top = paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_CENTER ? (maxHeight - height) * 0.5f
                : paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR  ? maxHeight - height
                                                                        : 0.0f;
    // Starts at the largest float so that the first line's x replaces it.
    float left = lines.empty() ? 0.0f : std::numeric_limits<float>::max();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        // Uses the width without trailing blanks, so they do not push the text aside: 60 wide in
        // 100 starts at 20 centered, or at 40 trailing.
        float x = textAlignment == DWRITE_TEXT_ALIGNMENT_CENTER     ? (maxWidth - line.width) * 0.5f
                  : textAlignment == DWRITE_TEXT_ALIGNMENT_TRAILING ? maxWidth - line.width
                                                                    : 0.0f;
        // Baselines are one line height apart, the first an ascent below the top: with top 0, line
        // height 12 and ascent 9 they are 9, 21, 33.
        float baseline = top + lineHeight * static_cast<float>(n) + ascent;
        for (std::size_t i = line.first; i < line.first + line.count; ++i) {
            // Added to the line-relative position, which is right only once per shaping; the
            // glyphs are rebuilt from empty each time.
            glyphs[i].x += x;
            glyphs[i].y += baseline;
        }
        left = std::min(left, x);
        metrics.width = std::max(metrics.width, line.width);
        metrics.widthIncludingTrailingWhitespace =
            std::max(metrics.widthIncludingTrailingWhitespace, line.widthWithBlanks);
    }
    metrics.left = left;
    metrics.top = top;
    metrics.height = height;
    metrics.lineCount = static_cast<UINT>(lines.size());
}
