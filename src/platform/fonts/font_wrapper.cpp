// Font wrapper, text formats and layouts, the glyph atlas and the text geometry: the same on every
// platform. Fonts, shaping and glyph images come from the platform's glyph source (glyph_source.h);
// the drawing side is the platform's too (gl/ or d3d11/).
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

FontWorkCounters fontCounters = {};

namespace {

struct InjectedFailure {
    HRESULT code;
    int skip;
};
InjectedFailure injectedFailures[5] = {};

// Consumes the failure a test asked for once its turn comes.
HRESULT TakeInjectedFailure(FontOperation operation)
{
    InjectedFailure& slot = injectedFailures[static_cast<int>(operation)];
    if (slot.code == 0) return 0;
    if (slot.skip > 0) {
        --slot.skip;
        return 0;
    }
    HRESULT code = slot.code;
    slot = {};
    return code;
}

// Largest size a layout or glyph is made at: keeps FreeType's 26.6 sizes and the atlas sane.
constexpr float kMaxFontSize = 2048.0f;

bool ValidSize(float size)
{
    return std::isfinite(size) && size > 0.0f && size <= kMaxFontSize;
}

std::wstring Lower(const std::wstring& s)
{
    std::wstring lower = s;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

} // namespace

void SetFontFailure(FontOperation operation, HRESULT code, int skip)
{
    injectedFailures[static_cast<int>(operation)] = {code, skip};
}

// ---- The collection ---------------------------------------------------------------------------

FontCollection::FontCollection(std::unique_ptr<GlyphSource> glyphSource) : source(std::move(glyphSource)) {}

FontFace* FontCollection::Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                               FontFileInfo* info)
{
    auto key = std::make_tuple(Lower(family), weight, style, stretch, strict);
    auto known = lookups.find(key);
    if (known == lookups.end()) {
        Lookup lookup = {};
        lookup.face = family.empty() ? nullptr : source->Find(family, weight, style, stretch, strict, &lookup.info);
        lookup.info.requestedFamily = family;
        known = lookups.emplace(key, lookup).first;
    }
    if (info && known->second.face) *info = known->second.info;
    return known->second.face;
}

// ---- Write factory, format, layout ------------------------------------------------------------

WriteFactory::WriteFactory(std::shared_ptr<FontCollection> fontCollection) : fonts(std::move(fontCollection)) {}

HRESULT WriteFactory::CreateTextFormat(const wchar_t* family, void* /*collection*/, UINT weight, UINT style,
                                       UINT stretch, float size, const wchar_t* /*locale*/,
                                       std::unique_ptr<TextFormat>* format)
{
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
    if (!*layout) layout->reset(new TextLayout());
    TextLayout& created = **layout;
    created.collection = fonts;
    // The text is `length` characters, as DirectWrite takes it: no terminator is read past them.
    const std::wstring_view given(text, length);
    created.text.assign(given.substr(0, given.find(L'\0')));
    created.family = format->family;
    created.weight = format->weight;
    created.style = format->style;
    created.stretch = format->stretch;
    created.size = format->size;
    created.maxWidth = std::isfinite(maxWidth) ? std::max(0.0f, maxWidth) : 0.0f;
    created.maxHeight = std::isfinite(maxHeight) ? std::max(0.0f, maxHeight) : 0.0f;
    created.wrapping = DWRITE_WORD_WRAPPING_WRAP;
    created.textAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
    created.paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
    created.shaped = false;
    created.glyphs.clear();
    created.metrics = {};
    ++fontCounters.layoutsBuilt;
    return S_OK;
}

TextLayout::~TextLayout() = default;

bool TextLayout::CoversText(DWRITE_TEXT_RANGE range) const
{
    return range.startPosition == 0 && range.length >= text.size();
}

HRESULT TextLayout::SetWordWrapping(UINT value)
{
    if (value != DWRITE_WORD_WRAPPING_WRAP && value != DWRITE_WORD_WRAPPING_NO_WRAP) return E_INVALIDARG;
    if (value != wrapping) shaped = false;
    wrapping = value;
    return S_OK;
}

HRESULT TextLayout::SetTextAlignment(UINT value)
{
    if (value > DWRITE_TEXT_ALIGNMENT_CENTER) return E_INVALIDARG;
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

const std::vector<LaidOutGlyph>& TextLayout::Glyphs()
{
    Shape();
    return glyphs;
}

namespace {

// One shaped glyph of a paragraph, before lines are placed.
struct ShapedGlyph {
    std::uint32_t glyph;
    float penX; // start of its advance
    float advance;
    float offsetX;
    float offsetY;
    bool blank; // a break opportunity follows it
};

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == 0x3000;
}

struct Line {
    std::size_t first; // into glyphs
    std::size_t count;
    float start; // pen position of its first glyph in the paragraph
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

ShapeScratch& Scratch()
{
    thread_local ShapeScratch scratch;
    return scratch;
}

} // namespace

void TextLayout::Shape()
{
    if (shaped) return;
    shaped = true;
    glyphs.clear();
    metrics = {};
    metrics.layoutWidth = maxWidth;
    metrics.layoutHeight = maxHeight;

    FontFace* face = collection ? collection->Find(family, weight, style, stretch, false, nullptr) : nullptr;
    float ascent = face ? face->ascent * size : 0.0f;
    float lineHeight = face ? (face->ascent + face->descent + face->lineGap) * size : 0.0f;

    ShapeScratch& scratch = Scratch();
    std::vector<Line>& lines = scratch.lines;
    lines.clear();

    std::size_t begin = 0;
    for (;;) {
        std::size_t end = text.find(L'\n', begin);
        std::size_t stop = end == std::wstring::npos ? text.size() : end;
        std::size_t paragraphEnd = stop;
        if (paragraphEnd > begin && text[paragraphEnd - 1] == L'\r') --paragraphEnd;

        std::vector<ShapedGlyph>& shapedGlyphs = scratch.shapedGlyphs;
        shapedGlyphs.clear();
        if (face && paragraphEnd > begin) {
            const wchar_t* paragraph = text.data() + begin;
            const std::size_t length = paragraphEnd - begin;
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
                g.blank = source.cluster < length && IsBlank(paragraph[source.cluster]);
                pen += g.advance;
                shapedGlyphs.push_back(g);
            }
        }

        // Break the paragraph into lines: greedy, after blanks, only when wrapping.
        std::size_t lineBegin = 0;
        while (true) {
            std::size_t lineEnd = shapedGlyphs.size();
            if (wrapping == DWRITE_WORD_WRAPPING_WRAP) {
                std::size_t lastBreak = 0;
                for (std::size_t i = lineBegin; i < shapedGlyphs.size(); ++i) {
                    const ShapedGlyph& g = shapedGlyphs[i];
                    float right = g.penX + g.advance - shapedGlyphs[lineBegin].penX;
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
            std::size_t lastInk = lineBegin;
            for (std::size_t i = lineBegin; i < lineEnd; ++i) {
                const ShapedGlyph& g = shapedGlyphs[i];
                glyphs.push_back({face, g.glyph, g.penX - line.start + g.offsetX, -g.offsetY});
                if (!g.blank) lastInk = i + 1;
            }
            line.count = glyphs.size() - line.first;
            if (lineEnd > lineBegin) {
                const ShapedGlyph& last = shapedGlyphs[lineEnd - 1];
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
    float top = paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_CENTER ? (maxHeight - height) * 0.5f
                : paragraphAlignment == DWRITE_PARAGRAPH_ALIGNMENT_FAR  ? maxHeight - height
                                                                        : 0.0f;
    float left = lines.empty() ? 0.0f : std::numeric_limits<float>::max();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        float x = textAlignment == DWRITE_TEXT_ALIGNMENT_CENTER     ? (maxWidth - line.width) * 0.5f
                  : textAlignment == DWRITE_TEXT_ALIGNMENT_TRAILING ? maxWidth - line.width
                                                                    : 0.0f;
        float baseline = top + lineHeight * static_cast<float>(n) + ascent;
        for (std::size_t i = line.first; i < line.first + line.count; ++i) {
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

// ---- Atlas ------------------------------------------------------------------------------------

GlyphAtlas::GlyphAtlas() : pixels(static_cast<std::size_t>(kWidth) * kInitialHeight, 0) {}

bool GlyphAtlas::Allocate(int w, int h, int* x, int* y)
{
    const int cellW = w + 1, cellH = h + 1; // one texel of padding right and below (and a first row/column)
    if (w <= 0 || h <= 0 || cellW + 1 > kWidth || cellH + 1 > kMaxHeight) return false;
    if (shelfX == 0) shelfX = 1;
    if (shelfX + cellW > kWidth) { // next shelf
        shelfY += shelfHeight;
        shelfHeight = 0;
        shelfX = 1;
    }
    int top = shelfY + 1;
    while (top + cellH > height) {
        if (height >= kMaxHeight) return false;
        height *= 2;
        pixels.resize(static_cast<std::size_t>(kWidth) * height, 0);
        resized = true;
        ++fontCounters.atlasGrowths;
    }
    *x = shelfX;
    *y = top;
    shelfX += cellW;
    shelfHeight = std::max(shelfHeight, cellH);
    return true;
}

void GlyphAtlas::Write(int x, int y, int w, int h, const std::uint8_t* source, int pitch)
{
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels[static_cast<std::size_t>(y + row) * kWidth + x],
                    source + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(w));
    if (dirtyFirst == dirtyLast) {
        dirtyFirst = y;
        dirtyLast = y + h;
    } else {
        dirtyFirst = std::min(dirtyFirst, y);
        dirtyLast = std::max(dirtyLast, y + h);
    }
}

void GlyphAtlas::MarkUploaded()
{
    dirtyFirst = dirtyLast = 0;
    resized = false;
}

// ---- Wrapper ----------------------------------------------------------------------------------

HRESULT FontWrapper::GetDWriteFactory(std::shared_ptr<WriteFactory>* factory)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::GetDWriteFactory)) return injected;
    if (!factory) return E_INVALIDARG;
    *factory = writeFactory;
    return S_OK;
}

const GlyphSlot* FontWrapper::FindGlyph(FontFace* glyphFace, std::uint32_t glyph, float size, bool aliased, int phase)
{
    GlyphKey key = {glyphFace, glyph, static_cast<int>(std::lround(size * 64.0f)), aliased, phase};
    auto found = cache->glyphs.find(key);
    if (found != cache->glyphs.end()) return &found->second;

    GlyphSlot slot = {};
    GlyphBitmap& bitmap = cache->bitmap;
    if (writeFactory->Fonts()->Source().Render(glyphFace, glyph, size, aliased, phase, &bitmap)) {
        ++fontCounters.glyphsRasterised;
        if (bitmap.width > 0 && bitmap.height > 0) {
            int x = 0, y = 0;
            if (atlas.Allocate(bitmap.width, bitmap.height, &x, &y)) {
                atlas.Write(x, y, bitmap.width, bitmap.height, bitmap.coverage.data(), bitmap.width);
                slot = {x, y, bitmap.width, bitmap.height, bitmap.left, bitmap.top};
            } else {
                ++fontCounters.glyphsDropped;
            }
        }
    }
    return &cache->glyphs.emplace(key, slot).first->second;
}

void FontWrapper::AnalyzeTextLayout(ID3D11DeviceContext* context, TextLayout* layout, float x, float y, UINT color,
                                    UINT flags, TextGeometry* geometry)
{
    if (!layout || !geometry) return;
    bool aliased = (flags & FW1_ALIASED) != 0;
    float size = layout->FontSize();
    for (const LaidOutGlyph& g : layout->Glyphs()) {
        // The pen's whole pixel places the quad; its fraction, in quarters, picks the rasterised
        // variant. Both depend only on the absolute position, so segments drawn one after another
        // land exactly where the whole text would.
        float pen = x + g.x;
        float whole = std::floor(pen);
        int phase = aliased ? 0 : static_cast<int>(std::lround((pen - whole) * 4.0f));
        if (aliased) whole = std::round(pen);
        if (phase == 4) {
            whole += 1.0f;
            phase = 0;
        }
        const GlyphSlot* slot = FindGlyph(g.face, g.glyph, size, aliased, phase);
        if (slot->w == 0) continue;
        float left = whole + static_cast<float>(slot->left);
        float top = std::round(y + g.y) - static_cast<float>(slot->top);
        float right = left + static_cast<float>(slot->w), bottom = top + static_cast<float>(slot->h);
        float u0 = static_cast<float>(slot->x), v0 = static_cast<float>(slot->y);
        float u1 = u0 + static_cast<float>(slot->w), v1 = v0 + static_cast<float>(slot->h);
        TextVertex a = {left, top, u0, v0, color}, b = {right, top, u1, v0, color};
        TextVertex c = {left, bottom, u0, v1, color}, d = {right, bottom, u1, v1, color};
        geometry->vertices.insert(geometry->vertices.end(), {a, b, c, d});
    }
    if (!(flags & FW1_NOFLUSH)) Flush(context);
}

FW1_RECTF FontWrapper::MeasureString(const wchar_t* text, const wchar_t* family, float size,
                                     const FW1_RECTF* layoutRect, UINT flags)
{
    if (!text) {
        FW1_RECTF box = layoutRect ? *layoutRect : FW1_RECTF{0.0f, 0.0f, 0.0f, 0.0f};
        return {box.Left, box.Top, box.Left, box.Top};
    }
    return MeasureString(std::wstring_view(text), family, size, layoutRect, flags);
}

FW1_RECTF FontWrapper::MeasureString(std::wstring_view text, const wchar_t* family, float size,
                                     const FW1_RECTF* layoutRect, UINT flags)
{
    FW1_RECTF box = layoutRect ? *layoutRect : FW1_RECTF{0.0f, 0.0f, 0.0f, 0.0f};
    const wchar_t* fam = family && *family ? family : fileInfo.requestedFamily.c_str();
    const MeasureKeyView view = {
        text,     fam,     size,      flags & (FW1_CENTER | FW1_RIGHT | FW1_VCENTER | FW1_BOTTOM | FW1_NOWORDWRAP),
        box.Left, box.Top, box.Right, box.Bottom};
    auto found = cache->measurements.find(view);
    if (found != cache->measurements.end()) return found->second;

    TextFormat format;
    format.family = fam;
    format.size = ValidSize(size) ? size : 16.0f;
    std::unique_ptr<TextLayout> layout;
    FW1_RECTF result = {box.Left, box.Top, box.Left, box.Top};
    float width = std::max(0.0f, box.Right - box.Left), height = std::max(0.0f, box.Bottom - box.Top);
    if (SUCCEEDED(writeFactory->CreateTextLayout(text.data(), static_cast<UINT>(text.size()), &format, width, height,
                                                 &layout))) {
        ConfigureLayout(*layout, flags);
        DWRITE_TEXT_METRICS m = {};
        layout->GetMetrics(&m);
        float textLeft = box.Left + m.left;
        result = {textLeft, box.Top + m.top, textLeft + m.widthIncludingTrailingWhitespace, box.Top + m.top + m.height};
    }
    if (cache->measurements.size() >= 4096) cache->measurements.clear();
    cache->measurements.emplace(MeasureKey{std::wstring(view.text), std::wstring(view.family), view.size, view.flags,
                                           view.left, view.top, view.right, view.bottom},
                                result);
    return result;
}

void FontWrapper::ConfigureLayout(TextLayout& layout, UINT flags)
{
    layout.SetWordWrapping((flags & FW1_NOWORDWRAP) ? DWRITE_WORD_WRAPPING_NO_WRAP : DWRITE_WORD_WRAPPING_WRAP);
    layout.SetTextAlignment((flags & FW1_CENTER)  ? DWRITE_TEXT_ALIGNMENT_CENTER
                            : (flags & FW1_RIGHT) ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                  : DWRITE_TEXT_ALIGNMENT_LEADING);
    layout.SetParagraphAlignment((flags & FW1_VCENTER)  ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                 : (flags & FW1_BOTTOM) ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                        : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
}

void FontWrapper::DrawString(ID3D11DeviceContext* context, const wchar_t* text, float size, float x, float y,
                             UINT color, UINT flags)
{
    if (!text || !*text) return;
    TextFormat format;
    format.family = fileInfo.requestedFamily;
    format.size = ValidSize(size) ? size : 16.0f;
    std::unique_ptr<TextLayout> layout;
    if (FAILED(
            writeFactory->CreateTextLayout(text, static_cast<UINT>(std::wcslen(text)), &format, 0.0f, 0.0f, &layout)))
        return;
    ConfigureLayout(*layout, flags | FW1_NOWORDWRAP);
    TextGeometry geometry;
    AnalyzeTextLayout(context, layout.get(), x, y, color, flags | FW1_NOFLUSH, &geometry);
    Flush(context);
    DrawGeometry(context, &geometry, nullptr, nullptr, flags);
}

// ---- Factory ----------------------------------------------------------------------------------

FontFactory::FontFactory()
    : writeFactory(std::make_shared<WriteFactory>(std::make_shared<FontCollection>(CreateGlyphSource())))
{
}
FontFactory::~FontFactory() = default;

HRESULT FontFactory::CreateFontWrapper(ID3D11Device* device, const wchar_t* family,
                                       std::shared_ptr<FontWrapper>* wrapper)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateFontWrapper)) return injected;
    if (!wrapper || !family || !*family) return E_INVALIDARG;
    FontFileInfo info = {};
    FontFace* face = writeFactory->Fonts()->Find(family, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                 DWRITE_FONT_STRETCH_NORMAL, true, &info);
    if (!face) return DWRITE_E_NOFONT;
    std::shared_ptr<FontWrapper> created(new FontWrapper());
    created->writeFactory = writeFactory;
    created->fileInfo = info;
    created->device = device;
    *wrapper = std::move(created);
    return S_OK;
}

HRESULT FontFactory::CreateTextGeometry(std::unique_ptr<TextGeometry>* geometry)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateTextGeometry)) return injected;
    if (!geometry) return E_INVALIDARG;
    *geometry = std::make_unique<TextGeometry>();
    return S_OK;
}

HRESULT FW1CreateFactory(UINT version, std::shared_ptr<FontFactory>* factory)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateFactory)) return injected;
    if (!factory || version != FW1_VERSION) return E_INVALIDARG;
    *factory = std::make_shared<FontFactory>();
    return S_OK;
}
