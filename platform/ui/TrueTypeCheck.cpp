// The font bytes looked at by FreeType before the toolkit's rasteriser sees them.
#include "platform/ui/TrueTypeCheck.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace platform::ui {

namespace {

struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

} // namespace

std::optional<std::string> trueTypeProblem(const unsigned char *bytes, std::size_t size) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return "FreeType cannot start";
    }
    const std::unique_ptr<FT_LibraryRec_, LibraryDone> library(rawLibrary);
    FT_Face rawFace = nullptr;
    // The toolkit reads the first face of a collection, as this does.
    if (FT_New_Memory_Face(library.get(), bytes, static_cast<FT_Long>(size), 0, &rawFace) != 0) {
        return "not a font FreeType reads";
    }
    const std::unique_ptr<FT_FaceRec_, FaceDone> face(rawFace);
    if (!FT_IS_SFNT(face.get())) {
        return "not a TrueType or OpenType font";
    }
    if (!FT_IS_SCALABLE(face.get())) {
        return "a font of bitmaps without outlines";
    }
    return std::nullopt;
}

} // namespace platform::ui
