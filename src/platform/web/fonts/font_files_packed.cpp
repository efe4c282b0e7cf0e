// Font files in the browser: the ones packed beside the page (fonts/ beside Shaders/ and Models/ in
// the folder the game started in), found by the family each file names, with the choice of font_families.h for
// a missing family.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/fonts/font_families.h"
#include "platform/fonts/font_files.h"
#include "platform/text/text_convert.h"

namespace {

// fonts/ in the folder the program started in (the page's root), however the working folder changes later.
const std::string kFontFolder = [] {
    char start[4096] = {};
    const std::string folder = getcwd(start, sizeof start) ? start : "";
    return (folder == "/" ? std::string() : folder) + "/fonts";
}();

struct PackedFace {
    std::string file;
    int index;
    std::string family;
    bool bold;
    bool italic;
};

class PackedFinder : public FontFileFinder {
  public:
    PackedFinder()
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) return;
        std::vector<std::string> files;
        if (DIR* dir = opendir(kFontFolder.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') files.push_back(kFontFolder + "/" + entry->d_name);
            closedir(dir);
        }
        std::sort(files.begin(), files.end()); // the same order on every load
        for (const std::string& file : files) {
            FT_Face face = nullptr;
            for (FT_Long index = 0, count = 1; index < count; ++index) {
                if (FT_New_Face(library, file.c_str(), index, &face) != 0) break;
                count = face->num_faces;
                if (FT_IS_SCALABLE(face) && face->family_name)
                    faces.push_back({file, static_cast<int>(index), face->family_name,
                                     (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                     (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
                FT_Done_Face(face);
            }
        }
        FT_Done_FreeType(library);
    }

    bool Find(const std::wstring& family, UINT weight, UINT style, UINT, bool strict, FontFileMatch* found) override
    {
        std::vector<std::wstring> families;
        for (const PackedFace& face : faces) {
            const std::wstring name = Utf8ToWide(face.family);
            if (std::find(families.begin(), families.end(), name) == families.end()) families.push_back(name);
        }
        const int chosen = ChooseInstalledFamily(family, families, strict);
        if (chosen < 0) return false;
        const std::string name = WideToUtf8(families[static_cast<std::size_t>(chosen)]);
        // The face of that family closest to the weight (bold from 600) and style asked for.
        const bool bold = weight >= 600, italic = style != DWRITE_FONT_STYLE_NORMAL;
        const PackedFace* best = nullptr;
        int bestScore = -1;
        for (const PackedFace& face : faces) {
            if (face.family != name) continue;
            const int score = (face.bold == bold ? 2 : 0) + (face.italic == italic ? 1 : 0);
            if (score > bestScore) {
                best = &face;
                bestScore = score;
            }
        }
        if (!best) return false;
        *found = {best->file, best->index, best->family};
        return true;
    }

  private:
    std::vector<PackedFace> faces;
};

} // namespace

std::unique_ptr<FontFileFinder> CreateFontFileFinder()
{
    return std::make_unique<PackedFinder>();
}
