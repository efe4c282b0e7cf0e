// Where the FreeType glyph source finds its font files: fontconfig on Linux
// (font_files_fontconfig.cpp), the files packed beside the page in the browser (web/fonts/).
#pragma once

#include <memory>
#include <string>

#include "platform/fonts/font_wrapper.h"

struct FontFileMatch {
    std::string file;
    int index = 0;      // the face in the file
    std::string family; // the family the file holds
};

class FontFileFinder {
  public:
    virtual ~FontFileFinder() = default;
    // The file for a family, weight, style and stretch (DirectWrite's values), with the rules of
    // GlyphSource::Find for `strict`. False when nothing fits.
    virtual bool Find(const std::wstring& family, UINT weight, UINT style, UINT stretch, bool strict,
                      FontFileMatch* found) = 0;
};

std::unique_ptr<FontFileFinder> CreateFontFileFinder();
