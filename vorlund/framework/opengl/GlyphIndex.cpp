#include "vorlund/framework/opengl/GlyphIndex.h"

namespace vorlund::opengl {

GlyphIndex::GlyphIndex(const MStringCRef &characters) : _characters(characters) {
    const std::wstring_view text = characters.view();
    _glyphs.reserve(text.size());
    for (size_t position = 0; position < text.size(); ++position) {
        // A character listed again keeps its first glyph.
        _glyphs.try_emplace(text[position], position);
    }
}

} // namespace vorlund::opengl
