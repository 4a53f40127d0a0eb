// Which characters a face's atlas holds. The toolkit's atlas is built once for a fixed list of
// characters; a face of many scripts (DejaVu Sans has some 5,400 characters) rasterised whole
// takes tens of megabytes at a window's scale, most of it for text nobody shows. So the atlas
// holds a base (the Latin ranges, always) and, as text to show brings them, pages of the
// characters around each new one: 128 consecutive code points, which hold the letters of one
// script (Cyrillic, Greek, Hebrew, Arabic each lie within one page), so that a word typed in a
// new script builds the atlas once rather than once a letter.
//
// The pages are bounded: at most a limit of them at once. A page asked for when the limit is
// reached takes the place of the page shown least recently, never of one the current frame
// shows; with none to give way, the page stays out (its characters show as the face's
// missing-glyph box) until the atlas is built again for another page. The face's own lack is
// final: a character the face has no glyph for asks for nothing.
//
// The toolkit's characters are 16 bits wide: it reads one beyond (an emoji), as it reads a byte
// that is not UTF-8, as U+FFFD, the replacement character. The atlas never holds that one, so
// that what the face cannot show shows as the face's missing-glyph box, whatever the reason.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::ui {

class GlyphPages {
public:
    static constexpr unsigned int pageSize = 128;
    static constexpr std::size_t pageCount = 0x10000 / pageSize;

    // An atlas of the base alone, which never grows (a face whose characters are unknown).
    GlyphPages() = default;
    // base: the toolkit's list of ranges (pairs of first and last, ended by 0), always held.
    // faceHas: for every 16-bit code point, whether the face has a glyph for it.
    GlyphPages(const ImWchar *base, std::vector<bool> faceHas, std::size_t pageLimit);

    // Notes the characters of UTF-8 text as shown in the current frame. True when the text has
    // a character the face has that the atlas does not hold and whose page was not asked for
    // yet: the atlas is then to be built again (admitWanted, then ranges).
    bool note(std::string_view text);
    // The frames count on: pages noted from now on are the next frame's.
    void nextFrame() { ++_frame; }
    // Whether any page was asked for since the last admitWanted.
    bool wantsPages() const { return _wantedCount > 0; }
    // Takes the pages asked for in, in the order of their code points, within the limit.
    void admitWanted();
    // The toolkit's ranges for the next build: the base and the pages held. Valid until the
    // next admitWanted.
    const ImWchar *ranges() const { return _ranges.data(); }
    // Whether the atlas, once built from ranges(), holds the character.
    bool holds(unsigned int character) const;
    // The first code points of the pages held, in order.
    std::vector<unsigned int> heldPages() const;

private:
    static constexpr std::uint64_t never = 0;
    static constexpr unsigned int replacementCharacter = 0xFFFD;
    void makeRanges();

    std::vector<bool> _base = std::vector<bool>(0x10000);
    std::vector<bool> _faceHas = std::vector<bool>(0x10000);
    bool _baseHoldsAscii = false;
    std::size_t _pageLimit = 0;
    std::uint64_t _frame = 1;
    // For each page: the last frame that showed it while held; never when not held.
    std::vector<std::uint64_t> _shown = std::vector<std::uint64_t>(pageCount, never);
    std::vector<bool> _refused = std::vector<bool>(pageCount);
    std::vector<bool> _wanted = std::vector<bool>(pageCount);
    std::size_t _wantedCount = 0;
    std::size_t _held = 0;
    std::vector<ImWchar> _baseRanges;
    std::vector<ImWchar> _ranges;
};

} // namespace platform::ui
