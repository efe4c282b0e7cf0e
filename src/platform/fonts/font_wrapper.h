// The font wrapper and the text layouts the system draws its text with, on Linux and Windows.
//
// Names, values and result conventions follow the font-wrapper library and DirectWrite that the
// system's code was written against. Fonts are found, shaped and rasterised by the platform's glyph
// source (fontconfig, HarfBuzz and FreeType on Linux; DirectWrite on Windows) into a glyph atlas
// per wrapper; a text geometry collects a frame's glyph quads and is drawn in one Direct3D 11 draw
// call (the stand-in on Linux). Only src/platform/ sees those libraries.
//
// Units: font sizes are DirectWrite units (1/96 inch, so at 96 DPI size 12 is a 12-pixel em);
// positions are pixels from the top-left corner of the render target. Colours are 32-bit values
// with alpha in the top byte, then blue, green, and red in the low byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d11.h"
#include "platform/win32.h"

// ---- Values -----------------------------------------------------------------------------------
constexpr UINT FW1_VERSION = 0x110F;

// Text flags of the wrapper's draw, analyse and measure operations.
constexpr UINT FW1_LEFT = 0x0000;
constexpr UINT FW1_CENTER = 0x0001;
constexpr UINT FW1_RIGHT = 0x0002;
constexpr UINT FW1_TOP = 0x0000;
constexpr UINT FW1_VCENTER = 0x0004;
constexpr UINT FW1_BOTTOM = 0x0008;
constexpr UINT FW1_NOWORDWRAP = 0x0010;
constexpr UINT FW1_ALIASED = 0x0020;      // glyphs rasterised without anti-aliasing
constexpr UINT FW1_RESTORESTATE = 0x0800; // a draw puts back the GPU state it changed
constexpr UINT FW1_NOFLUSH = 0x1000;      // analysing adds glyphs to the atlas without uploading it

#if defined(_WIN32)
// DirectWrite's own values, records and DWRITE_E_NOFONT (winerror.h).
#include <dwrite.h>
#else
constexpr UINT DWRITE_FONT_WEIGHT_NORMAL = 400;
constexpr UINT DWRITE_FONT_STYLE_NORMAL = 0;
constexpr UINT DWRITE_FONT_STYLE_OBLIQUE = 1;
constexpr UINT DWRITE_FONT_STYLE_ITALIC = 2;
constexpr UINT DWRITE_FONT_STRETCH_NORMAL = 5;

constexpr UINT DWRITE_WORD_WRAPPING_WRAP = 0;
constexpr UINT DWRITE_WORD_WRAPPING_NO_WRAP = 1;

constexpr UINT DWRITE_TEXT_ALIGNMENT_LEADING = 0;
constexpr UINT DWRITE_TEXT_ALIGNMENT_TRAILING = 1;
constexpr UINT DWRITE_TEXT_ALIGNMENT_CENTER = 2;

constexpr UINT DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0;
constexpr UINT DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1;
constexpr UINT DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2;

// No font of the family could be found.
constexpr HRESULT DWRITE_E_NOFONT = static_cast<HRESULT>(0x88985002);

struct DWRITE_TEXT_RANGE {
    UINT startPosition;
    UINT length;
};

// Layout metrics in pixels. left/top: where the first line's box starts relative to the layout's
// origin; width excludes trailing blanks, widthIncludingTrailingWhitespace is the advance the drawn
// text covers.
struct DWRITE_TEXT_METRICS {
    float left;
    float top;
    float width;
    float widthIncludingTrailingWhitespace;
    float height;
    float layoutWidth;
    float layoutHeight;
    UINT lineCount;
};
#endif

struct FW1_RECTF {
    float Left;
    float Top;
    float Right;
    float Bottom;
};

// ---- Work counters ----------------------------------------------------------------------------
// Counts of the expensive steps, for tests and benchmarks: a steady screen of text adds nothing to
// layoutsBuilt, textsShaped, glyphsRasterised or atlasBytesUploaded from frame to frame.
struct FontWorkCounters {
    std::uint64_t layoutsBuilt;       // CreateTextLayout calls that succeeded
    std::uint64_t textsShaped;        // paragraphs shaped (layouts and measurements)
    std::uint64_t glyphsRasterised;   // glyph images rendered for an atlas
    std::uint64_t atlasBytesUploaded; // bytes of atlas texture data sent to the GPU
    std::uint64_t atlasGrowths;       // times an atlas grew
    std::uint64_t glyphsDropped;      // glyphs not drawn because an atlas was full at its largest
    std::uint64_t drawCalls;          // draw calls made by the wrappers
};
extern FontWorkCounters fontCounters;

// SetFontFailure (platform/test_hooks.h) makes the wrapper's operations fail for tests.

// ---- Fonts ------------------------------------------------------------------------------------
class FontFace;
class FontCollection;

// A resolved font: the family that was asked for, the installed family chosen for it and its file.
struct FontFileInfo {
    std::wstring requestedFamily;
    std::string family;
    std::string file;
};

// ---- Text format and layout -------------------------------------------------------------------
// A family, weight, style, stretch and size that layouts start from.
class TextFormat {
  public:
    const std::wstring& FamilyName() const { return family; }
    float FontSize() const { return size; }

  private:
    friend class WriteFactory;
    friend class TextLayout;
    friend class FontWrapper;
    std::wstring family;
    UINT weight = DWRITE_FONT_WEIGHT_NORMAL;
    UINT style = DWRITE_FONT_STYLE_NORMAL;
    UINT stretch = DWRITE_FONT_STRETCH_NORMAL;
    float size = 0.0f;
};

// One positioned glyph of a laid-out text: its font, glyph index and pen position in pixels
// relative to the layout box's top-left corner (y is the baseline).
struct LaidOutGlyph {
    FontFace* face;
    std::uint32_t glyph;
    float x;
    float y;
};

// A text laid out in a box. Shaped on first use and again after a setter changed it; setters take
// a range, which must cover the whole text (E_INVALIDARG otherwise). Explicit line breaks ("\n",
// "\r\n") always break; with DWRITE_WORD_WRAPPING_WRAP lines are also broken at blanks to fit the
// box's width (a word wider than the box stays whole).
class TextLayout {
  public:
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    HRESULT SetWordWrapping(UINT wrapping);
    HRESULT SetTextAlignment(UINT alignment);
    HRESULT SetParagraphAlignment(UINT alignment);
    HRESULT SetFontSize(float size, DWRITE_TEXT_RANGE range);
    HRESULT SetFontFamilyName(const wchar_t* family, DWRITE_TEXT_RANGE range);
    HRESULT GetMetrics(DWRITE_TEXT_METRICS* metrics);

    const std::wstring& Text() const { return text; }
    float FontSize() const { return size; }
    // The glyphs in drawing order (shapes the text if needed).
    const std::vector<LaidOutGlyph>& Glyphs();

  private:
    friend class WriteFactory;
    TextLayout() = default;
    bool CoversText(DWRITE_TEXT_RANGE range) const;
    void Shape();

    std::shared_ptr<FontCollection> collection;
    std::wstring text;
    std::wstring family;
    UINT weight = DWRITE_FONT_WEIGHT_NORMAL;
    UINT style = DWRITE_FONT_STYLE_NORMAL;
    UINT stretch = DWRITE_FONT_STRETCH_NORMAL;
    float size = 0.0f;
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
    UINT wrapping = DWRITE_WORD_WRAPPING_WRAP;
    UINT textAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
    UINT paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
    bool shaped = false;
    std::vector<LaidOutGlyph> glyphs;
    DWRITE_TEXT_METRICS metrics = {};
};

// Creates text formats and layouts; holds the font collection (the glyph source, its lookups).
class WriteFactory {
  public:
    explicit WriteFactory(std::shared_ptr<FontCollection> fonts);
    // Fails with E_INVALIDARG for a null or empty family or a size that is not above 0. The family
    // is looked up when a layout is shaped; an unknown one falls back to the default sans face.
    HRESULT CreateTextFormat(const wchar_t* family, void* collection, UINT weight, UINT style, UINT stretch, float size,
                             const wchar_t* locale, std::unique_ptr<TextFormat>* format);
    // The text's first `length` characters (clamped to its length) in a box of maxWidth x
    // maxHeight pixels with the format's font; E_INVALIDARG for a null text or format. A layout
    // already held in *layout is set up afresh in place, keeping its storage, so that text that
    // changes every frame costs no allocation.
    HRESULT CreateTextLayout(const wchar_t* text, UINT length, const TextFormat* format, float maxWidth,
                             float maxHeight, std::unique_ptr<TextLayout>* layout);
    const std::shared_ptr<FontCollection>& Fonts() const { return fonts; }

  private:
    std::shared_ptr<FontCollection> fonts;
};

// ---- Geometry ---------------------------------------------------------------------------------
// One corner of a glyph quad: position in pixels, atlas texel coordinates, colour (ABGR).
struct TextVertex {
    float x;
    float y;
    float u;
    float v;
    std::uint32_t color;
};
static_assert(sizeof(TextVertex) == 20, "TextVertex is uploaded as is");

// The glyph quads collected for one draw: four corners per visible glyph (top-left, top-right,
// bottom-left, bottom-right), drawn as two triangles each.
class TextGeometry {
  public:
    static constexpr std::size_t kVerticesPerGlyph = 4;
    void Clear() { vertices.clear(); }
    const std::vector<TextVertex>& Vertices() const { return vertices; }

  private:
    friend class FontWrapper;
    std::vector<TextVertex> vertices;
};

// ---- Glyph atlas ------------------------------------------------------------------------------
// An 8-bit coverage image packed in shelves. It starts kInitialHeight rows high and doubles its
// height when full, up to kMaxHeight; changed rows are remembered until they are uploaded.
class GlyphAtlas {
  public:
    static constexpr int kWidth = 1024;
    static constexpr int kInitialHeight = 128;
    static constexpr int kMaxHeight = 4096;

    GlyphAtlas();
    // Reserves a w x h cell (1 texel of padding kept around it); false when it cannot fit even
    // at the largest size. Grows the image as needed.
    bool Allocate(int w, int h, int* x, int* y);
    // Copies rows of coverage into a reserved cell and marks them changed.
    void Write(int x, int y, int w, int h, const std::uint8_t* pixels, int pitch);
    int Width() const { return kWidth; }
    int Height() const { return height; }
    const std::uint8_t* Pixels() const { return pixels.data(); }
    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
    // The changed rows [first, last), empty when nothing changed since MarkUploaded.
    int FirstDirtyRow() const { return dirtyFirst; }
    int LastDirtyRow() const { return dirtyLast; }
    bool Resized() const { return resized; }
    void MarkUploaded();

  private:
    int height = kInitialHeight;
    std::vector<std::uint8_t> pixels;
    int shelfY = 0;      // top of the current shelf
    int shelfHeight = 0; // tallest cell in it
    int shelfX = 0;      // next free column in it
    int dirtyFirst = 0;
    int dirtyLast = 0;
    bool resized = true; // nothing uploaded yet
};

// ---- Font wrapper -----------------------------------------------------------------------------
struct FontWrapperGpu;
struct FontWrapperCache;
struct GlyphSlot;

// Draws text with one family through the device's GPU. Glyphs are rasterised once per
// glyph, size, anti-aliasing mode and quarter-pixel horizontal phase into the wrapper's atlas, so
// that fractional advances survive without blurring (aliased glyphs snap to whole pixels).
class FontWrapper {
  public:
    ~FontWrapper();
    FontWrapper(const FontWrapper&) = delete;
    FontWrapper& operator=(const FontWrapper&) = delete;

    HRESULT GetDWriteFactory(std::shared_ptr<WriteFactory>* factory);
    const FontFileInfo& FontFile() const { return fileInfo; }

    // Adds the layout's glyphs, placed with the layout box's top-left corner at (x, y), to the
    // geometry; new glyphs are rasterised into the atlas. A null layout or geometry does nothing.
    void AnalyzeTextLayout(ID3D11DeviceContext* context, TextLayout* layout, float x, float y, UINT color, UINT flags,
                           TextGeometry* geometry);
    // Sends the atlas rows changed since the last upload to the GPU (nothing when none changed)
    // through the context (null: the device's immediate one).
    void Flush(ID3D11DeviceContext* context);
    // Draws the geometry in one draw call over everything (no depth, stencil, culling), with
    // straight alpha blending; clipRect, if given, limits it (pixels); matrix, if given, is a
    // row-vector 4x4 transform applied to pixel positions. With FW1_RESTORESTATE the GPU state it
    // changed is put back. Does nothing without a device.
    void DrawGeometry(ID3D11DeviceContext* context, TextGeometry* geometry, const FW1_RECTF* clipRect,
                      const float* matrix, UINT flags);
    // Lays out and draws one text at once with the wrapper's family (flags as in MeasureString).
    // Empty text does no work.
    void DrawString(ID3D11DeviceContext* context, const wchar_t* text, float size, float x, float y, UINT color,
                    UINT flags);
    // The box the text covers when laid out in layoutRect with the flags' alignment (and
    // FW1_NOWORDWRAP): Right - Left is the advance the drawn text covers, trailing blanks
    // included, so texts drawn one after the other at that distance join without gap or overlap;
    // Bottom - Top is the height of its lines. Repeated measurements are cached.
    // The same for text that need not end in a null character.
    FW1_RECTF MeasureString(std::wstring_view text, const wchar_t* family, float size, const FW1_RECTF* layoutRect,
                            UINT flags);
    FW1_RECTF MeasureString(const wchar_t* text, const wchar_t* family, float size, const FW1_RECTF* layoutRect,
                            UINT flags);

    GlyphAtlas& Atlas() { return atlas; }

  private:
    friend class FontFactory;
    FontWrapper();
    const GlyphSlot* FindGlyph(FontFace* face, std::uint32_t glyph, float size, bool aliased, int phase);
    static void ConfigureLayout(TextLayout& layout, UINT flags);

    ID3D11Device* device = nullptr;
    std::shared_ptr<WriteFactory> writeFactory;
    FontFileInfo fileInfo;
    GlyphAtlas atlas;
    std::unique_ptr<FontWrapperCache> cache;
    std::unique_ptr<FontWrapperGpu> gpu;
};

// Creates font wrappers and text geometries.
class FontFactory {
  public:
    FontFactory();
    ~FontFactory();
    // A wrapper for the family the glyph source finds: when it is not installed, "Arial" resolves
    // to a metric-compatible sans, "Consolas" to a monospaced family. DWRITE_E_NOFONT when no font of the family (or of
    // its kind, for the known Windows families) can be found or loaded; E_INVALIDARG for a null
    // or empty family. The device may be null: the wrapper then lays out and measures only.
    HRESULT CreateFontWrapper(ID3D11Device* device, const wchar_t* family, std::shared_ptr<FontWrapper>* wrapper);
    HRESULT CreateTextGeometry(std::unique_ptr<TextGeometry>* geometry);

  private:
    std::shared_ptr<WriteFactory> writeFactory;
};

// E_INVALIDARG for another version or a null out-pointer.
HRESULT FW1CreateFactory(UINT version, std::shared_ptr<FontFactory>* factory);
