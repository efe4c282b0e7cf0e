// What the font wrapper's sources share: the font collection and the wrapper's caches.
// Only src/platform/ includes this.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/fonts/font_wrapper.h"
#include "platform/fonts/glyph_source.h"
#include "platform/test_hooks.h"

// The platform's glyph source with its font lookups remembered.
class FontCollection {
  public:
    explicit FontCollection(std::unique_ptr<GlyphSource> source);
    FontCollection(const FontCollection&) = delete;
    FontCollection& operator=(const FontCollection&) = delete;

    // As GlyphSource::Find, each lookup made once.
    FontFace* Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict, FontFileInfo* info);
    GlyphSource& Source() { return *source; }

  private:
    struct Lookup {
        FontFace* face;
        FontFileInfo info;
    };
    std::unique_ptr<GlyphSource> source;
    std::map<std::tuple<std::wstring, UINT, UINT, UINT, bool>, Lookup> lookups;
};

// Where a rasterised glyph sits in the atlas and how it stands on the pen position. w == 0: the
// glyph has no ink (or did not fit).
struct GlyphSlot {
    int x, y, w, h;
    int left, top;
};

struct GlyphKey {
    FontFace* face;
    std::uint32_t glyph;
    int size26; // 26.6 pixels
    bool aliased;
    int phase; // quarter-pixel horizontal offset the glyph was rasterised at
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const
    {
        std::size_t h = std::hash<const void*>()(k.face);
        h = h * 1000003u ^ k.glyph;
        h = h * 1000003u ^ static_cast<std::size_t>(k.size26);
        return (h * 2u + (k.aliased ? 1u : 0u)) * 4u + static_cast<std::size_t>(k.phase);
    }
};

// A measurement's arguments; the map is searched with views of them, so a repeated measurement
// copies no text.
struct MeasureKey {
    std::wstring text;
    std::wstring family;
    float size;
    UINT flags;
    float left, top, right, bottom;
};
struct MeasureKeyView {
    std::wstring_view text;
    std::wstring_view family;
    float size;
    UINT flags;
    float left, top, right, bottom;
};
struct MeasureKeyLess {
    using is_transparent = void;
    template <class Key> static auto Tie(const Key& k)
    {
        return std::tuple<std::wstring_view, std::wstring_view, float, UINT, float, float, float, float>(
            k.text, k.family, k.size, k.flags, k.left, k.top, k.right, k.bottom);
    }
    template <class A, class B> bool operator()(const A& a, const B& b) const { return Tie(a) < Tie(b); }
};

struct FontWrapperCache {
    std::unordered_map<GlyphKey, GlyphSlot, GlyphKeyHash> glyphs;
    std::map<MeasureKey, FW1_RECTF, MeasureKeyLess> measurements;
    GlyphBitmap bitmap; // the last glyph rendered, kept for its storage
};

// Largest size a layout or glyph is made at: keeps FreeType's 26.6 sizes and the atlas sane.
inline constexpr float kMaxFontSize = 2048.0f;

inline bool ValidSize(float size)
{
    return std::isfinite(size) && size > 0.0f && size <= kMaxFontSize;
}

// Consumes the failure a test asked for (SetFontFailure) once its turn comes; 0 otherwise.
HRESULT TakeInjectedFailure(FontOperation operation);
