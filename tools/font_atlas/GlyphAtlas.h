// A font's glyphs packed into one picture: every character gets a cell one line high and one
// advance wide, with the glyph drawn in white against its baseline and its coverage as alpha.
// Drawing a cell as a quad from the pen position moves the pen by exactly the cell's width, which
// is what the renderer's text layout expects of a font.
#pragma once

#include "platform/Outcome.h"
#include "platform/image/RgbaImage.h"

#include <string>
#include <utility>
#include <vector>

namespace fontatlas {

class FontFace;
struct RenderedGlyph;

struct GlyphCell {
    wchar_t character = 0;
    // The cell's top-left corner in the picture and its width (the advance), in pixels.
    int x = 0;
    int y = 0;
    int width = 0;
};

class GlyphAtlas {
public:
    // Cells are laid out in rows of a picture `width` pixels wide, with a clear gap around each
    // so that filtering never reaches a neighbour; the picture's height is the next power of two.
    // Fails when the face lacks a character or a cell is wider than the picture.
    static platform::Outcome<GlyphAtlas> build(const FontFace &face, const std::wstring &characters,
                                               int width);

    const platform::RgbaImage &image() const { return _image; }
    const std::vector<GlyphCell> &cells() const { return _cells; }
    int lineHeight() const { return _lineHeight; }
    // The advance of a space, in pixels.
    int spaceAdvance() const { return _spaceAdvance; }
    // The glyphs that reach outside their cells, with the number of covered pixels cut off.
    const std::vector<std::pair<wchar_t, int>> &clippedGlyphs() const { return _clippedGlyphs; }

    // Pixels between cells and at the picture's edges.
    static constexpr int gap = 2;

private:
    platform::RgbaImage _image;
    std::vector<GlyphCell> _cells;
    int _lineHeight = 0;
    int _spaceAdvance = 0;
    std::vector<std::pair<wchar_t, int>> _clippedGlyphs;
};

// "U+00E9" for the character é.
std::string codePointName(char32_t character);

// The smallest power of two that is at least value (1 for values below 2).
int nextPowerOfTwo(int value);

// Copies the glyph's coverage into the picture as white with that alpha (premultiplied), its pen
// position at (penX, baselineY); pixels that fall outside the box (x, y, width, height) are cut
// off and counted.
int drawGlyph(platform::RgbaImage &image, const RenderedGlyph &glyph, int penX, int baselineY,
              int x, int y, int width, int height, float opacity = 1.0f);

} // namespace fontatlas
