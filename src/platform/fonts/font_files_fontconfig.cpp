// Font files found through fontconfig (Linux).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "platform/fonts/font_families.h"
#include "platform/fonts/font_files.h"
#include "platform/text/text_convert.h"

namespace {

// Looks up a font file by turning the requested family, weight, style and stretch into a
// fontconfig pattern, letting the configuration expand it and taking the best match. Because
// fontconfig answers with its nearest font even when the family is absent, Find also gathers the
// strongly bound names from the expanded pattern and checks the match against them. The converters
// ahead of the class translate DirectWrite's scales into fontconfig's. One configuration, loaded
// with the finder, serves all its lookups; if loading failed, every lookup returns false.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Clamping keeps the value in OpenType's range before conversion: 0 is treated as 1, and 1200 as
// 1000.
int FcWeightOf(UINT weight)
{
    return FcWeightFromOpenType(static_cast<int>(std::clamp<UINT>(weight, 1, 1000)));
}

int FcSlantOf(UINT style)
{
    return style == DWRITE_FONT_STYLE_ITALIC    ? FC_SLANT_ITALIC
           : style == DWRITE_FONT_STYLE_OBLIQUE ? FC_SLANT_OBLIQUE
                                                : FC_SLANT_ROMAN;
}

// Indexed directly by the stretch: 3 gives condensed, 5 normal, 9 ultra-expanded. Entry 0 and
// values from 10 up mean normal.
int FcWidthOf(UINT stretch)
{
    static const int widths[] = {FC_WIDTH_NORMAL,       FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED,
                                 FC_WIDTH_CONDENSED,    FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,
                                 FC_WIDTH_SEMIEXPANDED, FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,
                                 FC_WIDTH_ULTRAEXPANDED};
    return stretch < 10 ? widths[stretch] : FC_WIDTH_NORMAL;
}

class FontconfigFinder : public FontFileFinder {
  public:
    FontconfigFinder() : config(FcInitLoadConfigAndFonts()) {}
    ~FontconfigFinder() override
    {
        if (config) FcConfigDestroy(config);
    }
    // A copy would destroy the same configuration twice.
    FontconfigFinder(const FontconfigFinder&) = delete;
    FontconfigFinder& operator=(const FontconfigFinder&) = delete;

    bool Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
              FontFileMatch* found) override;

  private:
    FcConfig* config = nullptr; // our own, so that it is freed with the finder
};

bool FontconfigFinder::Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                            FontFileMatch* found)
{
    std::string name = WideToUtf8(family);
    if (name.empty() || !config) return false;
    // Null for a family that is not well known. A non-null kind does two jobs: it is added as a
    // second choice, and it lets a strict lookup accept a substitute.
    const char* kind = GenericFamilyName(KindOfFamily(family));
    FcPattern* pattern = FcPatternCreate();
    // Families are preferred in the order they are added, so the requested name must come first.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (kind) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kind));
    if (!strict) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightOf(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FcSlantOf(style));
    FcPatternAddInteger(pattern, FC_WIDTH, FcWidthOf(stretch));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the match: the first adds the configuration's aliases,
    // the second fills in properties still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    // The name and the aliases the configuration bound to it strongly (metric-compatible
    // families); weakly bound ones are only fontconfig's fallback.
    std::vector<std::string> accepted;
    FcPatternIter iter;
    // The iterator gives access to each value's binding, not just its text. A continue in this
    // loop jumps to the condition at the bottom, so it still advances.
    FcPatternIterStart(pattern, &iter);
    do {
        if (std::strcmp(FcPatternIterGetObject(pattern, &iter), FC_FAMILY) != 0) continue;
        for (int i = 0; i < FcPatternIterValueCount(pattern, &iter); ++i) {
            FcValue familyValue = {};
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(pattern, &iter, i, &familyValue, &binding) != FcResultMatch) continue;
            if (familyValue.type != FcTypeString || binding != FcValueBindingStrong) continue;
            std::string familyName = reinterpret_cast<const char*>(familyValue.u.s);
            // Names added by hand above are strongly bound too, so the generic ones must be left
            // out here. For "Consolas", "monospace" is dropped and "consolas" is kept.
            if (!IsGenericFamilyName(Utf8ToWide(familyName))) accepted.push_back(Lower(familyName));
        }
    } while (FcPatternIterNext(pattern, &iter));

    bool matched = false;
    FcChar8* value = nullptr;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        std::string matchedFamily;
        bool byName = false;
        // A font can carry several family names, and any of them may be the accepted one; the
        // first is the one reported.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
            std::string f = reinterpret_cast<const char*>(value);
            if (i == 0) matchedFamily = f;
            if (std::find(accepted.begin(), accepted.end(), Lower(f)) != accepted.end()) byName = true;
        }
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // For an unknown family looked up strictly, a fallback such as "DejaVu Sans" is refused
        // unless the configuration bound it strongly. A known kind or a non-strict lookup takes
        // whatever was matched.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && (byName || kind || !strict)) {
            *found = {reinterpret_cast<const char*>(file), index, matchedFamily};
            matched = true;
        }
        // The file and family strings belong to the match, so they are copied into the result
        // before this.
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return matched;
}

} // namespace

std::unique_ptr<FontFileFinder> CreateFontFileFinder()
{
    return std::make_unique<FontconfigFinder>();
}
