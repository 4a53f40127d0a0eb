// Packing glyphs into cells of one picture.
#include "tools/font_atlas/GlyphAtlas.h"

#include "tools/font_atlas/FontFace.h"

#include <cmath>
#include <cstdio>

namespace fontatlas {

std::string codePointName(char32_t character) {
    char text[16];
    // At least four uppercase hex digits, more when needed: U+1F600 has five. Sixteen bytes hold
    // any 32-bit value.
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

int nextPowerOfTwo(int value) {
    // Doubles from 1 until it reaches value: 100 gives 128, and 128 stays 128.
    int power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

int drawGlyph(platform::RgbaImage &image, const RenderedGlyph &glyph, int penX, int baselineY,
              int x, int y, int width, int height, float opacity) {
    int clipped = 0;
    for (int row = 0; row < glyph.rows; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            const std::uint8_t coverage = glyph.at(column, row);
            // Empty pixels are skipped before the clip test, so the count holds only covered
            // pixels that were cut off.
            if (coverage == 0) {
                continue;
            }
            const int pixelX = penX + glyph.left + column;
            const int pixelY = baselineY - glyph.top + row;
            if (pixelX < x || pixelX >= x + width || pixelY < y || pixelY >= y + height) {
                ++clipped;
                continue;
            }
            // All four channels get the scaled coverage, which is white premultiplied. Coverage
            // 200 at opacity 0.5 gives 100. The pixel is overwritten, not blended.
            const auto alpha =
                static_cast<std::uint8_t>(std::lround(static_cast<float>(coverage) * opacity));
            image.setPixel(pixelX, pixelY, {alpha, alpha, alpha, alpha});
        }
    }
    return clipped;
}

platform::Outcome<GlyphAtlas> GlyphAtlas::build(const FontFace &face,
                                                const std::wstring &characters, int width) {
    GlyphAtlas atlas;
    atlas._lineHeight = face.lineHeight();
    const std::optional<RenderedGlyph> space = face.render(L' ');
    // A face without a space gives a space width of 0.
    atlas._spaceAdvance = space ? space->advance : 0;

    // First pass: render and place every glyph, so that the picture's height is known.
    std::vector<RenderedGlyph> glyphs;
    int penX = gap;
    int penY = gap;
    for (wchar_t character : characters) {
        std::optional<RenderedGlyph> glyph = face.render(character);
        if (!glyph) {
            return platform::Failure{"the face has no glyph for " + codePointName(character)};
        }
        // A cell plus a gap on each side must fit the picture width: 256 pixels allow advances up
        // to 252.
        if (glyph->advance < 1 || glyph->advance + 2 * gap > width) {
            return platform::Failure{"the glyph of " + codePointName(character) +
                                     " does not fit a picture " + std::to_string(width) +
                                     " pixels wide"};
        }
        // A new row starts one line height plus one gap lower.
        if (penX + glyph->advance + gap > width) {
            penX = gap;
            penY += atlas._lineHeight + gap;
        }
        atlas._cells.push_back({character, penX, penY, glyph->advance});
        penX += glyph->advance + gap;
        glyphs.push_back(std::move(*glyph));
    }

    // The last row's top, plus a line, plus the bottom gap, rounded up. Three 24-pixel rows put
    // the last at 2 + 2 × 26 = 54, so 54 + 24 + 2 = 80 becomes 128.
    atlas._image = platform::RgbaImage(width, nextPowerOfTwo(penY + atlas._lineHeight + gap));
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        const GlyphCell &cell = atlas._cells[index];
        // The pen is at the cell's left edge and the baseline sits below the cell's top. Clipping
        // to the cell keeps ink out of its neighbours and records how much was lost.
        if (const int clipped =
                drawGlyph(atlas._image, glyphs[index], cell.x, cell.y + face.baseline(), cell.x,
                          cell.y, cell.width, atlas._lineHeight)) {
            atlas._clippedGlyphs.emplace_back(cell.character, clipped);
        }
    }
    return atlas;
}

} // namespace fontatlas
