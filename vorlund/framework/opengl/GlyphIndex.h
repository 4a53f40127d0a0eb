// A font's glyph numbers by character, built once from its `characters` text: the position of
// each character's first occurrence there, found in constant time, so that laying a text out
// costs time in proportion to its length whatever the number of characters the font holds.
#pragma once

#include "vorlund/MStringCRef.h"

#include <cstddef>
#include <unordered_map>

namespace vorlund::opengl {

class GlyphIndex {
public:
    static constexpr size_t noGlyph = static_cast<size_t>(-1);

    explicit GlyphIndex(const MStringCRef &characters);

    // True when built from this very text. A font whose characters changed, through the store
    // or in place, holds another text: texts are never changed, only replaced.
    bool builtFrom(const MStringCRef &characters) const noexcept {
        return _characters.sharesPayloadWith(characters);
    }

    // The position of the character's first occurrence, or noGlyph.
    size_t glyphOf(wchar_t character) const {
        const auto found = _glyphs.find(character);
        return found == _glyphs.end() ? noGlyph : found->second;
    }

private:
    // Kept so that the text it was built from is the one `builtFrom` is asked about.
    MStringCRef _characters;
    std::unordered_map<wchar_t, size_t> _glyphs;
};

} // namespace vorlund::opengl
