// The interface's text face in a Dear ImGui font atlas, for measuring and drawing alike: the
// characters a user of the interface's languages types on a desktop keyboard from the start,
// every other character of the face once text to show brings it (GlyphPages.h: a user's
// translation in any script the face has), and the face's own missing-glyph box for the
// characters it lacks. The toolkit would otherwise draw a character the atlas lacks as "?" (its
// fallback when it holds no U+FFFD), which reads as a different character: a price in euros
// would show as "?".
#pragma once

#include "platform/ui/FontWeight.h"
#include "platform/ui/GlyphPages.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::ui {

// The font files of the two weights (DejaVu Sans), the faces every window draws with.
const char *fontFile(FontWeight weight);

// The characters the faces hold from the start: those the German and English keyboard layouts type,
// directly or through their dead keys and third level, and those of the Windows code page
// desktop texts of these languages come in: Latin-1 and Latin Extended-A, the accents on their
// own, the general punctuation (typographic quotes, dashes, the ellipsis that ends shortened
// text), the currency signs (the euro), letter-like symbols and number forms, the arrows.
const ImWchar *glyphRanges();

// The character the missing-glyph box is kept under: a control character, which has no glyph
// of its own and never reaches a line of text as itself.
inline constexpr ImWchar missingGlyphCharacter = 0x0001;

// How many pages of further characters (GlyphPages.h) a face holds at most beside the ones it
// starts with: eight scripts at once. Enough for every text one screen shows in practice, and
// what bounds the atlas's memory (README says how much).
inline constexpr std::size_t interfacePageLimit = 8;

// A face added to an atlas. The missing-glyph box is a custom glyph of the atlas; its coverage
// is drawn into the atlas's pixels once the atlas is built (drawMissingGlyph), before they
// become a texture.
//
// The atlas grows with the text it is to show: noteText says when text brings characters the
// face has and the atlas lacks; admitWanted then takes them into the face's part of the atlas,
// and the owner builds the atlas again between frames (the toolkit's glyphs, and so the face's
// font(), stay where they are).
class InterfaceFace {
public:
    // Adds the face of that weight at pixels (ImGui's size: the face's ascender to descender)
    // to the atlas, with config's oversampling, to hold at most pageLimit pages of characters
    // beyond glyphRanges(). Without its file, or when the file is not a TrueType font the
    // toolkit can take (TrueTypeCheck.h), the toolkit's own face stands in, with a warning in
    // the log, and has no box of its own (font() is then that face), nor further characters.
    InterfaceFace(ImFontAtlas &atlas, FontWeight weight, float pixels, const ImFontConfig &config,
                  std::size_t pageLimit = interfacePageLimit);
    // The same with the face in that file.
    InterfaceFace(ImFontAtlas &atlas, const char *file, float pixels, const ImFontConfig &config,
                  std::size_t pageLimit = interfacePageLimit);
    // The atlas reads the face's ranges where they are: a face moves, never copies.
    InterfaceFace(const InterfaceFace &) = delete;
    InterfaceFace &operator=(const InterfaceFace &) = delete;
    InterfaceFace(InterfaceFace &&) = default;
    InterfaceFace &operator=(InterfaceFace &&) = default;

    ImFont *font() const { return _font; }
    // Copies the box's coverage into the built atlas's alpha pixels (GetTexDataAsAlpha8).
    void drawMissingGlyph(ImFontAtlas &atlas, unsigned char *coverage, int atlasWidth) const;

    // Notes UTF-8 text the current frame shows with the face; true when it brings characters
    // the face has and the atlas lacks.
    bool noteText(std::string_view text) { return _pages.note(text); }
    // Text noted from now on is the next frame's.
    void nextFrame() { _pages.nextFrame(); }
    // Whether characters were brought since the last admitWanted.
    bool wantsCharacters() const { return _pages.wantsPages(); }
    // Takes the characters brought into the face's ranges for the atlas's next build (which
    // must not be under way: between frames).
    void admitWanted(ImFontAtlas &atlas);
    const GlyphPages &pages() const { return _pages; }

private:
    ImFont *_font = nullptr;
    GlyphPages _pages;
    int _boxRect = -1;
    int _boxWidth = 0;
    int _boxHeight = 0;
    std::vector<std::uint8_t> _boxCoverage;
};

} // namespace platform::ui
