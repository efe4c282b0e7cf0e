// The glyph source on Linux and in the browser: fonts found by the platform's font file finder
// (font_files.h), shaped with HarfBuzz and rendered with FreeType.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include "platform/fonts/font_files.h"
#include "platform/fonts/glyph_source.h"
#include "platform/text/text_convert.h"

namespace {

// One font file loaded into FreeType and HarfBuzz.
class FreeTypeFace : public FontFace {
  public:
    FreeTypeFace() = default;
    // A load that stopped half way leaves some handles null, so each is checked. The font goes
    // before the face it was made from, and FreeType's face last.
    ~FreeTypeFace() override
    {
        if (hbFont) hb_font_destroy(hbFont);
        if (hbFace) hb_face_destroy(hbFace);
        if (ftFace) FT_Done_Face(ftFace);
    }
    // A copy would hold the same three handles and release them a second time.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face ftFace = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr; // scaled in font units
    // Nonzero for every face LoadFace returns; Shape divides by it.
    unsigned unitsPerEm = 0;
};

class FreeTypeGlyphSource : public GlyphSource {
  public:
    // If FreeType cannot start, the object still exists with a null library: LoadFace then returns
    // null, and so does Find.
    FreeTypeGlyphSource() : files(CreateFontFileFinder()), buffer(hb_buffer_create())
    {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~FreeTypeGlyphSource() override
    {
        hb_buffer_destroy(buffer);
        faces.clear(); // before the library they came from
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
    FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

    FontFace* Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                   FontFileInfo* info) override;
    bool Shape(FontFace* face, const wchar_t* text, std::size_t length, float size,
               std::vector<SourceGlyph>* glyphs) override;
    bool Render(FontFace* face, std::uint32_t glyph, float size, bool aliased, int phase, GlyphBitmap* bitmap) override;

  private:
    FreeTypeFace* LoadFace(const std::string& file, int index);

    FT_Library library = nullptr;
    std::unique_ptr<FontFileFinder> files;
    hb_buffer_t* buffer; // kept between shapings: no allocation once grown
    // The text of the current shaping, copied into the 32-bit type HarfBuzz takes; a member so its
    // storage is reused.
    std::vector<std::uint32_t> codepoints;
    // Owns the faces behind the raw pointers Find hands out. Entries stay until the destructor, so
    // those pointers live as long as the source.
    std::map<std::string, std::unique_ptr<FreeTypeFace>> faces;
};

// Returns the cached face for a file and index, or loads and caches it. Failures are not cached,
// so asking again tries the file again.
FreeTypeFace* FreeTypeGlyphSource::LoadFace(const std::string& file, int index)
{
    // One file can hold several faces, so the index is part of the key: faces 0 and 1 of "a.ttc"
    // become "a.ttc#0" and "a.ttc#1".
    std::string key = file + "#" + std::to_string(index);
    auto found = faces.find(key);
    if (found != faces.end()) return found->second.get();
    if (!library) return nullptr;

    auto face = std::make_unique<FreeTypeFace>();
    if (FT_New_Face(library, file.c_str(), index, &face->ftFace) != 0) {
        face->ftFace = nullptr;
        return nullptr;
    }
    // Rendering at any size needs outlines, and a zero em would be divided by below. Returning
    // here destroys the half-built face, which closes its FreeType handle.
    if (!FT_IS_SCALABLE(face->ftFace) || face->ftFace->units_per_EM == 0) return nullptr;
    // HarfBuzz takes its own reference to the FreeType face, so the destructor's FT_Done_Face
    // drops only ours.
    face->hbFace = hb_ft_face_create_referenced(face->ftFace);
    face->hbFont = hb_font_create(face->hbFace); // OpenType functions, scaled in font units
    face->unitsPerEm = face->ftFace->units_per_EM;
    // With the scale equal to the em, shaping results come out in font units, so one HarfBuzz font
    // serves all pixel sizes.
    hb_font_set_scale(face->hbFont, static_cast<int>(face->unitsPerEm), static_cast<int>(face->unitsPerEm));
    hb_font_extents_t extents = {};
    hb_font_get_h_extents(face->hbFont, &extents);
    float em = static_cast<float>(face->unitsPerEm);
    face->ascent = static_cast<float>(extents.ascender) / em;
    // The descender is negative below the baseline; the sign is flipped so that descent is a
    // positive distance. With 1000 units per em, -200 becomes 0.2.
    face->descent = static_cast<float>(-extents.descender) / em;
    face->lineGap = static_cast<float>(extents.line_gap) / em;
    FreeTypeFace* result = face.get();
    faces.emplace(key, std::move(face));
    return result;
}

// The file finder picks a file and index, then LoadFace opens it. *info is left untouched when
// either step fails.
FontFace* FreeTypeGlyphSource::Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                                    FontFileInfo* info)
{
    FontFileMatch match;
    if (!files || !files->Find(family, weight, style, stretch, strict, &match)) return nullptr;
    FontFace* found = LoadFace(match.file, match.index);
    if (found && info) {
        info->requestedFamily = family;
        info->family = match.family;
        info->file = match.file;
    }
    return found;
}

bool FreeTypeGlyphSource::Shape(FontFace* fontFace, const wchar_t* text, std::size_t length, float size,
                                std::vector<SourceGlyph>* glyphs)
{
    glyphs->clear();
    auto* face = static_cast<FreeTypeFace*>(fontFace);
    // Empty text succeeds with no glyphs; a null face is the only failure.
    if (!face || length == 0) return face != nullptr;
    // Font units to pixels: at size 16 with 2048 units per em, an advance of 1024 becomes 8
    // pixels.
    const float scale = size / static_cast<float>(face->unitsPerEm);
    // Also forgets the previous text's direction, script and language, which are set anew below.
    hb_buffer_clear_contents(buffer);
    // wchar_t is UTF-32 here: one code point per character, so clusters are character indices.
    codepoints.assign(text, text + length);
    hb_buffer_add_utf32(buffer, codepoints.data(), static_cast<int>(codepoints.size()), 0,
                        static_cast<int>(codepoints.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    // Fills in only what is still unset, script and language; the direction set above stays.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    // After shaping, codepoint holds a glyph index instead of a character. Both arrays belong to
    // the buffer and run in parallel, so they are copied out before it is used again.
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i)
        glyphs->push_back({infos[i].codepoint, static_cast<float>(positions[i].x_advance) * scale,
                           static_cast<float>(positions[i].x_offset) * scale,
                           static_cast<float>(positions[i].y_offset) * scale, infos[i].cluster});
    return true;
}

// Loads the glyph into the face's single slot, shifts it, rasterizes it there and copies the
// result out, because the next load on this face overwrites the slot.
bool FreeTypeGlyphSource::Render(FontFace* fontFace, std::uint32_t glyph, float size, bool aliased, int phase,
                                 GlyphBitmap* out)
{
    auto* face = static_cast<FreeTypeFace*>(fontFace);
    if (!face) return false;
    FT_Face ft = face->ftFace;
    // FreeType sizes are in 64ths: 12.5 pixels becomes 800.
    const FT_F26Dot6 size26 = static_cast<FT_F26Dot6>(std::lround(size * 64.0f));
    FT_Int32 loadFlags = aliased ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT; // light: vertical hints only
    // The size is set on each call because one face serves all sizes. At 72 dpi a point is a
    // pixel, and a width of 0 means the same as the height.
    bool loaded = FT_Set_Char_Size(ft, 0, size26, 72, 72) == 0 && FT_Load_Glyph(ft, glyph, loadFlags) == 0;
    // The shift must come between loading and rasterizing, while the glyph is still an outline.
    // Phase 3 moves it by 48/64, or 0.75 pixel.
    if (loaded && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && phase != 0)
        FT_Outline_Translate(&ft->glyph->outline, static_cast<FT_Pos>(phase) * 16, 0); // quarters of a 26.6 pixel
    if (!loaded || FT_Render_Glyph(ft->glyph, aliased ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_LIGHT) != 0) return false;
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    out->width = static_cast<int>(bitmap.width);
    out->height = static_cast<int>(bitmap.rows);
    out->left = ft->glyph->bitmap_left;
    out->top = ft->glyph->bitmap_top;
    // A glyph without ink gives a size of zero here: the loops do nothing and the call still
    // succeeds.
    out->coverage.assign(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height), 0);
    for (int row = 0; row < out->height; ++row) {
        // Source rows are pitch bytes apart, which need not equal the width; the output rows are
        // packed without gaps.
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* dst = out->coverage.data() + static_cast<std::size_t>(row) * out->width;
        // Mono rows hold eight pixels a byte, leftmost in the highest bit: column 10 is in byte 1,
        // shifted right by 5. Other bitmaps already have one coverage byte per pixel.
        for (int col = 0; col < out->width; ++col)
            dst[col] =
                bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0) : src[col];
    }
    return true;
}

} // namespace

std::unique_ptr<GlyphSource> CreateGlyphSource()
{
    return std::make_unique<FreeTypeGlyphSource>();
}
