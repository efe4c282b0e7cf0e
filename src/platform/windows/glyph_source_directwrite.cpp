// The glyph source on Windows: fonts from DirectWrite's system collection, shaped with its text
// analyser and rendered with glyph-run analyses. A family that is not installed ("Arial" and
// "Consolas" under Wine) takes the closest installed one, as fontconfig does on Linux.
#include <windows.h>

#include <dwrite.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fonts/font_families.h"
#include "platform/fonts/glyph_source.h"

namespace {

// Holds one reference to a COM object.
template <class T> class Com {
  public:
    Com() = default;
    ~Com() { Reset(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return object; }
    T* Get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    // For out-parameters: the old object is released first, so the holder can be filled again
    // without a leak, and the reference the callee hands over is then owned here.
    T** Out()
    {
        Reset();
        return &object;
    }
    void Reset()
    {
        if (object) object->Release();
        object = nullptr;
    }

  private:
    T* object = nullptr;
};

// The first call measures, the second converts. The explicit length means no terminator is counted
// or written. A failed conversion gives an empty string.
std::string Utf8(const wchar_t* text, int length)
{
    if (length <= 0) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::string Utf8(const std::wstring& text)
{
    return Utf8(text.data(), static_cast<int>(text.size()));
}

// A family's name in English, else its first one.
std::wstring FamilyName(IDWriteFontFamily* family)
{
    Com<IDWriteLocalizedStrings> names;
    if (FAILED(family->GetFamilyNames(names.Out()))) return {};
    UINT32 index = 0;
    BOOL exists = FALSE;
    // Index 0 is the fallback when the English lookup fails or finds nothing; the count is checked
    // next, because an empty list has no index 0 either.
    if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists) index = 0;
    UINT32 length = 0;
    if (names->GetCount() == 0 || FAILED(names->GetStringLength(index, &length))) return {};
    // GetStringLength leaves out the terminator but GetString writes one, hence the extra
    // character, cut off again afterwards.
    std::wstring name(length + 1, L'\0');
    if (FAILED(names->GetString(index, name.data(), length + 1))) return {};
    name.resize(length);
    return name;
}

// The path of the face's first file, when it is a local file.
std::string FilePath(IDWriteFontFace* face)
{
    UINT32 count = 0;
    // With a null array GetFiles only counts; the second call fills the array with one reference
    // per file, released in the loop at the end.
    if (FAILED(face->GetFiles(&count, nullptr)) || count == 0) return {};
    std::vector<IDWriteFontFile*> files(count, nullptr);
    if (FAILED(face->GetFiles(&count, files.data()))) return {};
    std::string path;
    Com<IDWriteFontFileLoader> loader;
    Com<IDWriteLocalFontFileLoader> local;
    const void* key = nullptr;
    UINT32 keySize = 0;
    // A font that does not come from a local file fails the QueryInterface, and the path stays
    // empty. The key points into memory of files[0], so it has to be used before that file is
    // released.
    if (SUCCEEDED(files[0]->GetLoader(loader.Out())) &&
        SUCCEEDED(
            loader->QueryInterface(__uuidof(IDWriteLocalFontFileLoader), reinterpret_cast<void**>(local.Out()))) &&
        SUCCEEDED(files[0]->GetReferenceKey(&key, &keySize))) {
        UINT32 length = 0;
        if (SUCCEEDED(local->GetFilePathLengthFromKey(key, keySize, &length))) {
            std::wstring wide(length + 1, L'\0');
            if (SUCCEEDED(local->GetFilePathFromKey(key, keySize, wide.data(), length + 1))) {
                wide.resize(length);
                path = Utf8(wide);
            }
        }
    }
    for (IDWriteFontFile* file : files)
        if (file) file->Release();
    return path;
}

// Owns its DirectWrite face. Shape and Render cast the FontFace they are given to this type
// without a check, so only faces from this source's Find may be passed to them.
class DirectWriteFace : public FontFace {
  public:
    ~DirectWriteFace() override
    {
        if (face) face->Release();
    }
    IDWriteFontFace* face = nullptr;
    // Design units in one em, the divisor that turns font metrics into fractions of the size. Find
    // never stores a face where it is 0.
    float unitsPerEm = 0.0f;
};

// Hands one paragraph to the text analyser and takes back its script runs. Lives on the stack for
// one call: the reference count is not used to free it.
class Analysis final : public IDWriteTextAnalysisSource, public IDWriteTextAnalysisSink {
  public:
    // A stretch of the paragraph in one script; position counts from the paragraph's start.
    struct Run {
        UINT32 position;
        UINT32 length;
        DWRITE_SCRIPT_ANALYSIS script;
    };

    Analysis(const wchar_t* paragraph, UINT32 paragraphLength) : text(paragraph), length(paragraphLength) {}
    std::vector<Run> runs;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        // Both bases derive from IUnknown, so a direct cast to it would be ambiguous; the source
        // side answers for it.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteTextAnalysisSource)) {
            *object = static_cast<IDWriteTextAnalysisSource*>(this);
            return S_OK;
        }
        if (id == __uuidof(IDWriteTextAnalysisSink)) {
            *object = static_cast<IDWriteTextAnalysisSink*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Gives all the text from position on as one block: in a paragraph of 10 characters, position
    // 4 yields 6. Null with length 0 tells the analyser that the text has ended.
    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** at, UINT32* atLength) override
    {
        *at = position < length ? text + position : nullptr;
        *atLength = position < length ? length - position : 0;
        return S_OK;
    }
    // The block before a position starts at the paragraph's first character, so its length equals
    // the position. At position 0 there is none.
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** before,
                                                    UINT32* beforeLength) override
    {
        *before = position > 0 && position <= length ? text : nullptr;
        *beforeLength = position <= length ? position : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override
    {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    // One answer covers the rest of the paragraph, so the analyser sees no locale boundary inside
    // it.
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* runLength, const WCHAR** locale) override
    {
        *runLength = position < length ? length - position : 0;
        *locale = L"";
        return S_OK;
    }
    // A null substitution leaves digits as they are, for the whole rest of the text.
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32 position, UINT32* runLength,
                                                    IDWriteNumberSubstitution** substitution) override
    {
        *runLength = position < length ? length - position : 0;
        *substitution = nullptr;
        return S_OK;
    }

    // Copies the script analysis, since the pointer is only lent for the call. ShapeWithAnalyser
    // later sorts the runs and checks their bounds.
    HRESULT STDMETHODCALLTYPE SetScriptAnalysis(UINT32 position, UINT32 runLength,
                                                const DWRITE_SCRIPT_ANALYSIS* script) override
    {
        runs.push_back({position, runLength, *script});
        return S_OK;
    }
    // This and the next two callbacks exist because the interface demands them; AnalyzeScript is
    // the one analysis requested, and it reports through SetScriptAnalysis.
    HRESULT STDMETHODCALLTYPE SetLineBreakpoints(UINT32, UINT32, const DWRITE_LINE_BREAKPOINT*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBidiLevel(UINT32, UINT32, UINT8, UINT8) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override
    {
        return S_OK;
    }

  private:
    const wchar_t* text;
    UINT32 length;
};

class DirectWriteGlyphSource : public GlyphSource {
  public:
    // A failure here is not reported but leaves the member empty, and the methods test for that:
    // without fonts Find returns null, without the analyser Shape goes character by character,
    // without the factory Render returns false.
    DirectWriteGlyphSource()
    {
        if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(factory.Out()))))
            return;
        if (FAILED(factory->GetSystemFontCollection(fonts.Out(), FALSE))) fonts.Reset();
        if (FAILED(factory->CreateTextAnalyzer(analyzer.Out()))) analyzer.Reset();
    }

    FontFace* Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                   FontFileInfo* info) override;
    bool Shape(FontFace* face, const wchar_t* text, std::size_t length, float size,
               std::vector<SourceGlyph>* glyphs) override;
    bool Render(FontFace* face, std::uint32_t glyph, float size, bool aliased, int phase, GlyphBitmap* bitmap) override;

  private:
    bool ShapeWithAnalyser(DirectWriteFace* face, const wchar_t* text, UINT32 length, float size,
                           std::vector<SourceGlyph>* glyphs);
    void ShapeByCharacter(DirectWriteFace* face, const wchar_t* text, UINT32 length, float size,
                          std::vector<SourceGlyph>* glyphs);

    Com<IDWriteFactory> factory;
    Com<IDWriteFontCollection> fonts;
    Com<IDWriteTextAnalyzer> analyzer;
    std::vector<std::wstring> familyNames; // of the collection, by index; read on first need
    // Keyed by the family's index in the collection, then weight, style and stretch. The map owns
    // the faces, and since they are held by pointer, what Find returned stays valid as the map
    // grows, until the source is destroyed.
    std::map<std::tuple<UINT32, UINT, UINT, UINT>, std::unique_ptr<DirectWriteFace>> faces;
    // From here on, working buffers that shaping and rendering reuse from call to call. Their
    // contents mean nothing between calls, and two calls on one source must not overlap.
    std::vector<UINT16> clusterMap, glyphIndices;
    std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> textProperties;
    std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> glyphProperties;
    std::vector<FLOAT> advances;
    std::vector<DWRITE_GLYPH_OFFSET> offsets;
    // For each glyph of the current run, the character it belongs to, counted from the run's
    // start.
    std::vector<UINT32> glyphClusters;
    std::vector<BYTE> texture;
};

FontFace* DirectWriteGlyphSource::Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                                       FontFileInfo* info)
{
    if (!fonts || family.empty()) return nullptr;
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (FAILED(fonts->FindFamilyName(family.c_str(), &index, &exists)) || !exists) {
        // The names are read once, when an exact lookup first misses. A family that cannot be read
        // still gets an empty entry, because a position in this list is used as the collection's
        // index below.
        if (familyNames.empty()) {
            for (UINT32 i = 0; i < fonts->GetFontFamilyCount(); ++i) {
                Com<IDWriteFontFamily> each;
                familyNames.push_back(SUCCEEDED(fonts->GetFontFamily(i, each.Out())) ? FamilyName(each.Get())
                                                                                     : std::wstring());
            }
        }
        int chosen = ChooseInstalledFamily(family, familyNames, strict);
        if (chosen < 0) return nullptr;
        index = static_cast<UINT32>(chosen);
    }

    // The key holds the resolved index and not the requested name, so two names that lead to the
    // same family share one face.
    auto key = std::make_tuple(index, weight, style, stretch);
    auto known = faces.find(key);
    DirectWriteFace* result = known != faces.end() ? known->second.get() : nullptr;
    Com<IDWriteFontFamily> fontFamily;
    // Fetched even when the face is already known, since info needs the family's name.
    if (FAILED(fonts->GetFontFamily(index, fontFamily.Out()))) return nullptr;
    if (!result) {
        Com<IDWriteFont> font;
        auto created = std::make_unique<DirectWriteFace>();
        // Picks the family's closest font to the request, so weight, stretch and style need not
        // match exactly. A failure is not remembered: the next call with the same key tries again.
        if (FAILED(fontFamily->GetFirstMatchingFont(static_cast<DWRITE_FONT_WEIGHT>(weight),
                                                    static_cast<DWRITE_FONT_STRETCH>(stretch),
                                                    static_cast<DWRITE_FONT_STYLE>(style), font.Out())) ||
            FAILED(font->CreateFontFace(&created->face)))
            return nullptr;
        DWRITE_FONT_METRICS metrics = {};
        created->face->GetMetrics(&metrics);
        // Guards the divisions below and the one in ShapeByCharacter.
        if (metrics.designUnitsPerEm == 0) return nullptr;
        created->unitsPerEm = static_cast<float>(metrics.designUnitsPerEm);
        // Stored as fractions of the em, to be scaled by any size: an ascent of 1536 units in an
        // em of 2048 becomes 0.75.
        created->ascent = static_cast<float>(metrics.ascent) / created->unitsPerEm;
        created->descent = static_cast<float>(metrics.descent) / created->unitsPerEm;
        created->lineGap = static_cast<float>(metrics.lineGap) / created->unitsPerEm;
        // Taken before the move: ownership goes to the map, but the object keeps its address.
        result = created.get();
        faces.emplace(key, std::move(created));
    }
    // Filled for new and known faces alike. The requested name and the installed family's name
    // differ when a substitute was chosen.
    if (info) {
        info->requestedFamily = family;
        info->family = Utf8(FamilyName(fontFamily.Get()));
        info->file = FilePath(result->face);
    }
    return result;
}

bool DirectWriteGlyphSource::Shape(FontFace* fontFace, const wchar_t* text, std::size_t length, float size,
                                   std::vector<SourceGlyph>* glyphs)
{
    // Cleared before any check, so a false return leaves no glyphs from an earlier call.
    glyphs->clear();
    auto* face = static_cast<DirectWriteFace*>(fontFace);
    // The length must fit the 32 bits it is cast to below.
    if (!face || length > 0xFFFFFFFFu) return false;
    if (length == 0) return true;
    // The analyser's cluster maps count glyphs in 16 bits: longer paragraphs go character by character.
    if (length > 0x7FFF || !ShapeWithAnalyser(face, text, static_cast<UINT32>(length), size, glyphs))
        ShapeByCharacter(face, text, static_cast<UINT32>(length), size, glyphs);
    return true;
}

// Shapes run by run and appends to glyphs. On false some runs may already have been appended;
// ShapeByCharacter clears them before it starts over.
bool DirectWriteGlyphSource::ShapeWithAnalyser(DirectWriteFace* face, const wchar_t* text, UINT32 length, float size,
                                               std::vector<SourceGlyph>* glyphs)
{
    if (!analyzer) return false;
    Analysis analysis(text, length);
    // The same object supplies the text and collects the runs. No runs at all counts as failure,
    // so the text still gets glyphs from the fallback.
    if (FAILED(analyzer->AnalyzeScript(&analysis, 0, length, &analysis)) || analysis.runs.empty()) return false;
    // Glyphs are appended in the order of the runs, so these have to stand in text order.
    std::sort(analysis.runs.begin(), analysis.runs.end(),
              [](const Analysis::Run& a, const Analysis::Run& b) { return a.position < b.position; });
    for (const Analysis::Run& run : analysis.runs) {
        // Skips empty runs and those reaching past the paragraph, which would read beyond the
        // text.
        if (run.length == 0 || run.position + run.length > length) continue;
        const wchar_t* runText = text + run.position;
        clusterMap.resize(run.length);
        textProperties.resize(run.length);
        // A first guess with room for more glyphs than characters, doubled after each refusal: 10
        // characters try 31, 62 and then 124 glyphs.
        UINT32 capacity = run.length * 3 / 2 + 16, count = 0;
        // Starts as the retry code so that the loop is entered. Any other result, success or
        // failure, ends it.
        HRESULT result = E_NOT_SUFFICIENT_BUFFER;
        for (int attempt = 0; attempt < 3 && result == E_NOT_SUFFICIENT_BUFFER; ++attempt, capacity *= 2) {
            glyphIndices.resize(capacity);
            glyphProperties.resize(capacity);
            result = analyzer->GetGlyphs(runText, run.length, face->face, FALSE, FALSE, &run.script, nullptr, nullptr,
                                         nullptr, nullptr, 0, capacity, clusterMap.data(), textProperties.data(),
                                         glyphIndices.data(), glyphProperties.data(), &count);
        }
        if (FAILED(result)) return false;
        // From here on count, the number of glyphs really produced, is the size that matters; the
        // glyph buffers may be longer.
        advances.resize(count);
        offsets.resize(count);
        if (count > 0 && FAILED(analyzer->GetGlyphPlacements(
                             runText, clusterMap.data(), textProperties.data(), run.length, glyphIndices.data(),
                             glyphProperties.data(), count, face->face, size, FALSE, FALSE, &run.script, nullptr,
                             nullptr, nullptr, 0, advances.data(), offsets.data())))
            return false;
        // The cluster map gives each character its cluster's first glyph; each glyph takes the
        // first character that maps to it, and glyphs inside a cluster the one before them.
        glyphClusters.assign(count, run.length);
        // Runs backwards so that the lowest character is written last and wins. With a map of 0,
        // 0, 2 and three glyphs, glyph 0 ends with character 0 and glyph 2 with character 2, while
        // glyph 1 keeps the marker run.length, which is no valid character index.
        for (UINT32 i = run.length; i-- > 0;)
            if (clusterMap[i] < count) glyphClusters[clusterMap[i]] = i;
        // Replaces the markers from left to right, so a cluster's first character passes along all
        // its glyphs: in the example glyph 1 takes 0 from glyph 0.
        for (UINT32 g = 0; g < count; ++g)
            if (glyphClusters[g] == run.length) glyphClusters[g] = g > 0 ? glyphClusters[g - 1] : 0;
        // Adding the run's position turns the character index into one of the paragraph: character
        // 2 of a run starting at 5 is 7.
        for (UINT32 g = 0; g < count; ++g)
            glyphs->push_back({glyphIndices[g], advances[g], offsets[g].advanceOffset, offsets[g].ascenderOffset,
                               run.position + glyphClusters[g]});
    }
    return true;
}

// Without the analyser: one glyph per character from the font's character map, design advances,
// no kerning.
void DirectWriteGlyphSource::ShapeByCharacter(DirectWriteFace* face, const wchar_t* text, UINT32 length, float size,
                                              std::vector<SourceGlyph>* glyphs)
{
    // Drops what a failed ShapeWithAnalyser left behind.
    glyphs->clear();
    for (UINT32 i = 0; i < length; ++i) {
        // Stays on the first half of a surrogate pair, so the glyph refers to where its character
        // begins.
        UINT32 first = i;
        UINT32 codePoint = static_cast<UINT16>(text[i]);
        // Joins a high and a low surrogate: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. A half without its partner is looked up as it stands.
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (static_cast<UINT32>(text[i + 1]) - 0xDC00);
            ++i;
        }
        // Glyph 0 is the font's missing-glyph shape. A character the font lacks therefore still
        // adds an entry and an advance.
        UINT16 index = 0;
        DWRITE_GLYPH_METRICS metrics = {};
        face->face->GetGlyphIndices(&codePoint, 1, &index);
        face->face->GetDesignGlyphMetrics(&index, 1, &metrics, FALSE);
        // Scales design units to the size: 1024 units in an em of 2048 at size 16 advance by 8.
        glyphs->push_back(
            {index, static_cast<float>(metrics.advanceWidth) * size / face->unitsPerEm, 0.0f, 0.0f, first});
    }
}

bool DirectWriteGlyphSource::Render(FontFace* fontFace, std::uint32_t glyph, float size, bool aliased, int phase,
                                    GlyphBitmap* bitmap)
{
    auto* face = static_cast<DirectWriteFace*>(fontFace);
    // DirectWrite's glyph indices have 16 bits; a larger one is refused instead of being cut down
    // to another glyph.
    if (!face || !factory || glyph > 0xFFFF) return false;
    const UINT16 index = static_cast<UINT16>(glyph);
    // A single glyph drawn at the origin has no successor to place, so its advance can be zero.
    const FLOAT advance = 0.0f;
    DWRITE_GLYPH_RUN run = {};
    run.fontFace = face->face;
    run.fontEmSize = size;
    run.glyphCount = 1;
    run.glyphIndices = &index;
    run.glyphAdvances = &advance;
    Com<IDWriteGlyphRunAnalysis> analysis;
    // Natural rendering gives three coverage samples per pixel (ClearType's layout); their mean is
    // the pixel's grey-scale coverage.
    const DWRITE_TEXTURE_TYPE type = aliased ? DWRITE_TEXTURE_ALIASED_1x1 : DWRITE_TEXTURE_CLEARTYPE_3x1;
    // The scale of 1 makes size a number of pixels. The phase moves the origin right in quarter
    // pixels, so phase 3 shifts it by 0.75.
    if (FAILED(factory->CreateGlyphRunAnalysis(
            &run, 1.0f, nullptr, aliased ? DWRITE_RENDERING_MODE_ALIASED : DWRITE_RENDERING_MODE_NATURAL,
            DWRITE_MEASURING_MODE_NATURAL, static_cast<FLOAT>(phase) * 0.25f, 0.0f, analysis.Out())))
        return false;
    RECT bounds = {};
    if (FAILED(analysis->GetAlphaTextureBounds(type, &bounds))) return false;
    *bitmap = GlyphBitmap{};
    // A space, for example, has an empty rectangle: this is success, with the bitmap left empty.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return true; // no ink
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    const int samples = aliased ? 1 : 3;
    // The bounds count pixels, not samples: 10 by 12 pixels need 120 bytes aliased and 360
    // otherwise.
    texture.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * samples);
    if (FAILED(analysis->CreateAlphaTexture(type, &bounds, texture.data(), static_cast<UINT32>(texture.size()))))
        return false;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->left = bounds.left;
    // The bounds are relative to the baseline with y growing downwards; the sign is turned so that
    // top counts upwards. A bounds.top of -9 gives 9.
    bitmap->top = -bounds.top;
    bitmap->coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < bitmap->coverage.size(); ++i) {
        if (samples == 1) {
            bitmap->coverage[i] = texture[i];
        } else {
            // Adding 1 before dividing by 3 rounds to the nearest value: a sum of 2 gives 1, a sum
            // of 1 gives 0, and three full samples, 766 / 3, still give 255.
            const BYTE* s = &texture[i * 3];
            bitmap->coverage[i] = static_cast<std::uint8_t>((s[0] + s[1] + s[2] + 1) / 3);
        }
    }
    return true;
}

} // namespace

std::unique_ptr<GlyphSource> CreateGlyphSource()
{
    // Returns an object even when DirectWrite could not be started; Find then gives null for every
    // family.
    return std::make_unique<DirectWriteGlyphSource>();
}
