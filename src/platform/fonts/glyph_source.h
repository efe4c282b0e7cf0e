// What the font wrapper asks of the platform's font system: a face for a family, the glyphs of a
// paragraph shaped with it, and a glyph's coverage bitmap. Everything else (lines, alignment,
// caches, the atlas, the geometry) is the wrapper's own and the same on every platform.
//
// One source per platform: FreeType + HarfBuzz + fontconfig on Linux (freetype/), DirectWrite on
// Windows (directwrite/). Only src/platform/fonts/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_wrapper.h"

// A loaded face. Metrics are fractions of the em; the source keeps the face alive as long as
// itself.
class FontFace {
  public:
    virtual ~FontFace() = default;
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
};

// One glyph of a shaped paragraph, in pixels at the size it was shaped at. cluster: index of the
// first character of the paragraph it stands for.
struct SourceGlyph {
    std::uint32_t glyph;
    float advance;
    float offsetX;
    float offsetY; // up
    std::uint32_t cluster;
};

// A glyph's coverage (0 no ink, 255 full), rows top to bottom. left: from the pen position to the
// first column; top: from the baseline up to the first row.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
};

class GlyphSource {
  public:
    virtual ~GlyphSource() = default;
    // The face for a family. Strict: only the family itself, a family configured to stand in for
    // it, or (for a known Windows family) the closest installed one of its kind; otherwise any
    // fallback the system offers. Null when nothing fits or loads. *info is filled on success.
    virtual FontFace* Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                           FontFileInfo* info) = 0;
    // Shapes one paragraph (no line breaks in it) left to right at `size` pixels per em; replaces
    // *glyphs. False when the face could not shape it (*glyphs is then empty).
    virtual bool Shape(FontFace* face, const wchar_t* text, std::size_t length, float size,
                       std::vector<SourceGlyph>* glyphs) = 0;
    // Renders one glyph at `size` pixels per em with the pen moved right by phase quarter pixels;
    // aliased: one bit of coverage (0 or 255). False when it cannot be rendered; a glyph without
    // ink renders as an empty bitmap.
    virtual bool Render(FontFace* face, std::uint32_t glyph, float size, bool aliased, int phase,
                        GlyphBitmap* bitmap) = 0;
};

// The platform's own source (defined by the one source file the build compiles).
std::unique_ptr<GlyphSource> CreateGlyphSource();
