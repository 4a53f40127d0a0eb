// The interface's face in an ImGui atlas, its missing-glyph box rasterised with FreeType at the
// scale the toolkit's own rasteriser gives the face's other glyphs.
#include "platform/ui/InterfaceFace.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/TrueTypeCheck.h"

#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::ui {

namespace {

struct MissingGlyph {
    int width = 0;
    int height = 0;
    // From the pen's position on the baseline to the bitmap's left column and top row (up).
    int left = 0;
    int top = 0;
    float advance = 0;
    // How far the toolkit puts the baseline below a line's top for this face and size.
    float ascent = 0;
    std::vector<std::uint8_t> coverage; // rows of width bytes
};

struct LibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// What the toolkit's atlas takes from the face file through FreeType: glyph 0, what a font
// shows for a character it has no glyph for, and which characters the face has glyphs for.
struct FaceFile {
    std::optional<MissingGlyph> box;
    std::vector<bool> characters = std::vector<bool>(0x10000);
};

// Every 16-bit code point of the face's Unicode character map.
void readCharacters(FT_Face face, std::vector<bool> &characters) {
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0;
         c = FT_Get_Next_Char(face, c, &glyph)) {
        if (c < characters.size()) {
            characters[c] = true;
        }
    }
}

std::optional<MissingGlyph> rasteriseMissingGlyph(FT_Face face, float pixels) {
    // The toolkit scales the span from the horizontal header's ascender to its descender to
    // pixels (stb_truetype's scale for a pixel height), and puts the baseline that scaled
    // ascender, plus one and rounded down, below the line's top.
    const double span = static_cast<double>(face->ascender) - face->descender;
    if (!FT_IS_SCALABLE(face) || span <= 0) {
        return std::nullopt;
    }
    const double scale = pixels / span;
    const auto emSize = static_cast<FT_F26Dot6>(std::lround(scale * face->units_per_EM * 64));
    if (FT_Set_Char_Size(face, 0, emSize, 72, 72) != 0 ||
        FT_Load_Glyph(face, 0, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
        return std::nullopt;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) {
        return std::nullopt;
    }
    MissingGlyph glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = static_cast<float>(slot->linearHoriAdvance / 65536.0);
    glyph.ascent = std::floor(static_cast<float>(face->ascender * scale) + 1);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    for (int row = 0; row < glyph.height; ++row) {
        std::memcpy(&glyph.coverage[static_cast<std::size_t>(row) * glyph.width],
                    bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch,
                    static_cast<std::size_t>(glyph.width));
    }
    return glyph;
}

FaceFile readFaceFile(const char *file, float pixels) {
    FaceFile read;
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return read;
    }
    const std::unique_ptr<FT_LibraryRec_, LibraryRelease> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), file, 0, &rawFace) != 0) {
        return read;
    }
    const std::unique_ptr<FT_FaceRec_, FaceRelease> face(rawFace);
    readCharacters(face.get(), read.characters);
    read.box = rasteriseMissingGlyph(face.get(), pixels);
    return read;
}

// True the first time a file is asked about in this process.
bool firstTimeFor(const std::string &file) {
    static std::mutex mutex;
    static std::set<std::string> told;
    const std::lock_guard lock(mutex);
    return told.insert(file).second;
}

} // namespace

const char *fontFile(FontWeight weight) {
    return weight == FontWeight::bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                      : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const ImWchar *glyphRanges() {
    static const ImWchar ranges[] = {
        0x0020, 0x007E, // ASCII
        0x00A0, 0x017F, // Latin-1, Latin Extended-A
        0x0192, 0x0192, // the florin of the Windows code page
        0x02C6, 0x02DD, // the accents that dead keys type on their own
        0x2010, 0x205E, // general punctuation
        0x20A0, 0x20BF, // currency signs
        0x2100, 0x215F, // letter-like symbols, number forms
        0x2190, 0x2193, // the arrows of the third level
        0,
    };
    return ranges;
}

InterfaceFace::InterfaceFace(ImFontAtlas &atlas, FontWeight weight, float pixels,
                             const ImFontConfig &config, std::size_t pageLimit)
    : InterfaceFace(atlas, fontFile(weight), pixels, config, pageLimit) {}

InterfaceFace::InterfaceFace(ImFontAtlas &atlas, const char *file, float pixels,
                             const ImFontConfig &config, std::size_t pageLimit) {
    // The toolkit's loader of font files ends the process when it cannot open one; its loader of
    // files into memory answers null instead. The atlas takes the bytes over.
    std::size_t size = 0;
    void *bytes = ImFileLoadToMemory(file, "rb", &size);
    std::optional<std::string> problem;
    if (bytes == nullptr) {
        problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
    } else if (size == 0) {
        // The atlas asserts on no bytes.
        problem = std::string("cannot be opened (") + std::strerror(ENODATA) + ")";
    } else if (const std::optional<std::string> unusable =
                   trueTypeProblem(static_cast<const unsigned char *>(bytes), size)) {
        problem = "is not a TrueType font (" + *unusable + ")";
    }
    if (problem) {
        IM_FREE(bytes);
        // Text still shows, in the toolkit's own font. The renderer and the text metrics each
        // make the face: the log says it once.
        if (firstTimeFor(file)) {
            systemLog(LogLevel::warning, "font %s %s; drawing with the built-in font", file,
                      problem->c_str());
        }
        ImFontConfig fallback;
        fallback.SizePixels = pixels;
        _font = atlas.AddFontDefault(&fallback);
        return;
    }
    FaceFile read = readFaceFile(file, pixels);
    _pages = GlyphPages(glyphRanges(), std::move(read.characters), pageLimit);
    ImFontConfig faceConfig = config;
    faceConfig.FontDataOwnedByAtlas = true;
    // The ranges stay with the face's pages, where the atlas finds them at every build.
    _font = atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(size), pixels, &faceConfig,
                                       _pages.ranges());
    std::optional<MissingGlyph> &box = read.box;
    if (!box) {
        systemLog(LogLevel::warning, "no missing-glyph box in %s", file);
        return;
    }
    _boxWidth = box->width;
    _boxHeight = box->height;
    _boxCoverage = std::move(box->coverage);
    _boxRect = atlas.AddCustomRectFontGlyph(
        _font, missingGlyphCharacter, _boxWidth, _boxHeight, box->advance,
        ImVec2(static_cast<float>(box->left), box->ascent - static_cast<float>(box->top)));
    _font->FallbackChar = missingGlyphCharacter;
}

void InterfaceFace::admitWanted(ImFontAtlas &atlas) {
    _pages.admitWanted();
    for (ImFontConfig &config : atlas.ConfigData) {
        if (config.DstFont == _font) {
            config.GlyphRanges = _pages.ranges();
        }
    }
}

void InterfaceFace::drawMissingGlyph(ImFontAtlas &atlas, unsigned char *coverage,
                                     int atlasWidth) const {
    if (_boxRect < 0) {
        return;
    }
    const ImFontAtlasCustomRect *rect = atlas.GetCustomRectByIndex(_boxRect);
    for (int row = 0; row < _boxHeight; ++row) {
        std::memcpy(coverage + static_cast<std::ptrdiff_t>(rect->Y + row) * atlasWidth + rect->X,
                    &_boxCoverage[static_cast<std::size_t>(row) * _boxWidth],
                    static_cast<std::size_t>(_boxWidth));
    }
}

} // namespace platform::ui
