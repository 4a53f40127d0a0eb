// The interface's text face in a Dear ImGui font atlas, for measuring and drawing alike: the
// characters a user of the interface's languages types on a desktop keyboard, and the face's
// own missing-glyph box for every other one. The toolkit would otherwise draw a character the
// atlas lacks as "?" (its fallback when it holds no U+FFFD), which reads as a different
// character: a price in euros would show as "?".
#pragma once

#include "platform/ui/FontWeight.h"

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace platform::ui {

// The font files of the two weights (DejaVu Sans), the faces every window draws with.
const char *fontFile(FontWeight weight);

// The characters the faces are made with: those the German and English keyboard layouts type,
// directly or through their dead keys and third level, and those of the Windows code page
// desktop texts of these languages come in: Latin-1 and Latin Extended-A, the accents on their
// own, the general punctuation (typographic quotes, dashes, the ellipsis that ends shortened
// text), the currency signs (the euro), letter-like symbols and number forms, the arrows.
const ImWchar *glyphRanges();

// The character the missing-glyph box is kept under: a control character, which has no glyph
// of its own and never reaches a line of text as itself.
inline constexpr ImWchar missingGlyphCharacter = 0x0001;

// A face added to an atlas. The missing-glyph box is a custom glyph of the atlas; its coverage
// is drawn into the atlas's pixels once the atlas is built (drawMissingGlyph), before they
// become a texture.
class InterfaceFace {
public:
    // Adds the face of that weight at pixels (ImGui's size: the face's ascender to descender)
    // to the atlas, with config's oversampling. Without its file, or when the file is not a
    // TrueType font the toolkit can take (TrueTypeCheck.h), the toolkit's own face stands in,
    // with a warning in the log, and has no box of its own (font() is then that face).
    InterfaceFace(ImFontAtlas &atlas, FontWeight weight, float pixels, const ImFontConfig &config);
    // The same with the face in that file.
    InterfaceFace(ImFontAtlas &atlas, const char *file, float pixels, const ImFontConfig &config);

    ImFont *font() const { return _font; }
    // Copies the box's coverage into the built atlas's alpha pixels (GetTexDataAsAlpha8).
    void drawMissingGlyph(ImFontAtlas &atlas, unsigned char *coverage, int atlasWidth) const;

private:
    ImFont *_font = nullptr;
    int _boxRect = -1;
    int _boxWidth = 0;
    int _boxHeight = 0;
    std::vector<std::uint8_t> _boxCoverage;
};

} // namespace platform::ui
