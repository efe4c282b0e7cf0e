// What the font wrapper's sources share: loaded faces, the collection and the wrapper's caches.
// Only src/platform/ includes this.
#pragma once

#include <map>
#include <string_view>
#include <tuple>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/fonts/font_wrapper.h"

// One font file loaded into FreeType and HarfBuzz. Metrics are fractions of the em.
class FontFace {
  public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face ftFace = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr; // scaled in font units
    unsigned unitsPerEm = 0;
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    std::string file;
    std::string family;
};

// The fonts found through fontconfig, each file loaded once; lookups are remembered.
class FontCollection {
  public:
    FontCollection();
    ~FontCollection();
    FontCollection(const FontCollection&) = delete;
    FontCollection& operator=(const FontCollection&) = delete;

    // Strict: only the family itself, its configured aliases or, for a known Windows family, a
    // font of its kind. Otherwise fontconfig's fallback is accepted too. Null when nothing loads.
    FontFace* Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                   FontFileInfo* info);

  private:
    FontFace* LoadFace(const std::string& file, int index, const std::string& family);

    struct Lookup {
        FontFace* face;
        FontFileInfo info;
    };
    FT_Library library = nullptr;
    struct _FcConfig* config = nullptr; // our own, so that it is freed with the collection
    std::map<std::string, std::unique_ptr<FontFace>> faces;
    std::map<std::tuple<std::string, UINT, UINT, UINT, bool>, Lookup> lookups;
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
    std::size_t operator()(const GlyphKey& k) const {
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
    template <class Key> static auto Tie(const Key& k) {
        return std::tuple<std::wstring_view, std::wstring_view, float, UINT, float, float, float, float>(
            k.text, k.family, k.size, k.flags, k.left, k.top, k.right, k.bottom);
    }
    template <class A, class B> bool operator()(const A& a, const B& b) const { return Tie(a) < Tie(b); }
};

struct FontWrapperCache {
    std::unordered_map<GlyphKey, GlyphSlot, GlyphKeyHash> glyphs;
    std::map<MeasureKey, FW1_RECTF, MeasureKeyLess> measurements;
};
