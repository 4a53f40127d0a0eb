// Drawing a label.
#include "tools/font_atlas/LabelImage.h"

#include "tools/font_atlas/FontFace.h"
#include "tools/font_atlas/GlyphAtlas.h"

#include <vector>

namespace fontatlas {

platform::Outcome<platform::RgbaImage> labelImage(const FontFace &face, const std::wstring &text,
                                                  int width, int height, float opacity) {
    // Every glyph is rendered and its advance summed before drawing, since centring needs the full
    // width.
    std::vector<RenderedGlyph> glyphs;
    int textWidth = 0;
    for (wchar_t character : text) {
        std::optional<RenderedGlyph> glyph = face.render(character);
        if (!glyph) {
            return platform::Failure{"the face has no glyph for " + codePointName(character)};
        }
        textWidth += glyph->advance;
        glyphs.push_back(std::move(*glyph));
    }
    // Only advances and the line height are checked; ink beyond them is clipped when drawn, and
    // that count is ignored.
    if (textWidth > width || face.lineHeight() > height) {
        return platform::Failure{"the label is larger than its " + std::to_string(width) + "x" +
                                 std::to_string(height) + " picture"};
    }
    platform::RgbaImage image(width, height);
    // Centring uses integer halves: a width of 100 with 37 pixels of text starts the pen at 31. A
    // 40-pixel height with a 24-pixel line and baseline 19 puts the baseline at 8 + 19 = 27.
    int penX = (width - textWidth) / 2;
    const int baselineY = (height - face.lineHeight()) / 2 + face.baseline();
    for (const RenderedGlyph &glyph : glyphs) {
        drawGlyph(image, glyph, penX, baselineY, 0, 0, width, height, opacity);
        penX += glyph.advance;
    }
    return image;
}

} // namespace fontatlas
