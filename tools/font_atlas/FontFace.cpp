// FreeType behind FontFace.
#include "tools/font_atlas/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fontatlas {

// The library and the face, released together (the face first).
struct FontFace::Library {
    // Both stay null until FreeType fills them, so the destructor can release a Library whose
    // opening failed partway. The face goes first because it belongs to the library.
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ~Library() {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

namespace {

platform::Failure freeTypeFailure(const std::string &what, FT_Error error) {
    // FreeType returns no string when it is built without error messages; the error number is
    // reported in that case.
    const char *reason = FT_Error_String(error);
    return platform::Failure{what + ": " +
                             (reason ? reason : "FreeType error " + std::to_string(error))};
}

} // namespace

FontFace::FontFace(std::unique_ptr<Library> library, int lineHeight, int baseline)
    : _library(std::move(library)), _lineHeight(lineHeight), _baseline(baseline) {}

FontFace::~FontFace() = default;

platform::Outcome<std::unique_ptr<FontFace>> FontFace::open(const std::string &path,
                                                            int lineHeight) {
    if (lineHeight < 1) {
        return platform::Failure{"a line must be at least one pixel high"};
    }
    // Held by a unique_ptr, so every early failure below releases whatever was already created.
    auto library = std::make_unique<Library>();
    if (FT_Error error = FT_Init_FreeType(&library->library)) {
        return freeTypeFailure("cannot start FreeType", error);
    }
    if (FT_Error error = FT_New_Face(library->library, path.c_str(), 0, &library->face)) {
        return freeTypeFailure("cannot open the font \"" + path + "\"", error);
    }
    FT_Face face = library->face;
    // The ascender and descender of the horizontal header span the face's line; scaling that
    // span to lineHeight pixels makes the em a fraction of a pixel size, which the 26.6 character
    // size carries.
    const double span = static_cast<double>(face->ascender) - face->descender;
    // Rejecting a span of zero or less also keeps the divisions below from dividing by zero.
    if (!FT_IS_SCALABLE(face) || span <= 0) {
        return platform::Failure{"the font \"" + path + "\" has no scalable outlines"};
    }
    // The em size that makes ascender to descender exactly lineHeight. With 2048 units per em,
    // ascender 1901, descender -483 (span 2384) and a 24-pixel line, the em is about 20.617
    // pixels, which is 1320 in 26.6.
    const double emPixels = lineHeight * face->units_per_EM / span;
    const auto charSize = static_cast<FT_F26Dot6>(std::lround(emPixels * 64.0));
    // At 72 dots per inch a point is a pixel, so the 26.6 size is in pixels.
    if (FT_Error error = FT_Set_Char_Size(face, 0, charSize, 72, 72)) {
        return freeTypeFailure("cannot scale the font \"" + path + "\"", error);
    }
    // The ascender scaled like the span; with the numbers above, 24 × 1901 / 2384 ≈ 19.14, which
    // rounds to 19.
    const int baseline =
        static_cast<int>(std::lround(lineHeight * static_cast<double>(face->ascender) / span));
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<FontFace>(new FontFace(std::move(library), lineHeight, baseline));
}

std::string FontFace::name() const {
    const FT_Face face = _library->face;
    std::string family = face->family_name ? face->family_name : "";
    const std::string style = face->style_name ? face->style_name : "";
    // "Book" and "Regular" are left out, so a plain face gives only its family; a missing name
    // counts as empty.
    if (!style.empty() && style != "Book" && style != "Regular") {
        family += " " + style;
    }
    return family;
}

std::optional<RenderedGlyph> FontFace::render(wchar_t character) const {
    const FT_Face face = _library->face;
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
    // Index 0 is the face's missing-glyph slot, so the character is treated as absent.
    if (index == 0) {
        return std::nullopt;
    }
    // Light hinting fits stems to the pixel grid vertically only, so shapes keep their widths.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        return std::nullopt;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    // Only 8-bit grey coverage is copied; a bitmap with no rows, such as a space, passes whatever
    // its mode.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) {
        return std::nullopt;
    }
    RenderedGlyph glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // The advance is in 26.6; adding 32 before the shift rounds to the nearest pixel, so 620 (9.69
    // pixels) gives 10.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                          static_cast<std::size_t>(glyph.rows));
    // A negative pitch means the rows are stored from the bottom up.
    const std::ptrdiff_t stride = std::abs(bitmap.pitch);
    for (int row = 0; row < glyph.rows; ++row) {
        const int storedRow = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
        std::memcpy(glyph.coverage.data() + static_cast<std::size_t>(row) * bitmap.width,
                    bitmap.buffer + storedRow * stride, bitmap.width);
    }
    return glyph;
}

} // namespace fontatlas
