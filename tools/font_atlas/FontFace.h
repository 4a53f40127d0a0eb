// One face of a font file, scaled so that a line of text (ascender to descender) is a whole
// number of pixels high, and the glyphs it renders as coverage bitmaps. FreeType does the work;
// nothing else in the program sees it.
#pragma once

#include "platform/Outcome.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fontatlas {

// A rendered glyph: 8-bit coverage rows from the top, placed against the pen position on the
// baseline (left to the right of it, top above it), and the pen's advance in whole pixels.
struct RenderedGlyph {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;

    std::uint8_t at(int x, int y) const {
        return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)];
    }
};

class FontFace {
public:
    // The first face of the file at the size that makes a line lineHeight pixels high.
    static platform::Outcome<std::unique_ptr<FontFace>> open(const std::string &path,
                                                             int lineHeight);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    int lineHeight() const { return _lineHeight; }
    // Pixels from the top of a line down to its baseline.
    int baseline() const { return _baseline; }
    // Family and style, as in "DejaVu Sans Mono Bold".
    std::string name() const;

    // Nothing when the face has no glyph for the character (or cannot render it).
    std::optional<RenderedGlyph> render(wchar_t character) const;

private:
    struct Library;
    FontFace(std::unique_ptr<Library> library, int lineHeight, int baseline);

    std::unique_ptr<Library> _library;
    int _lineHeight;
    int _baseline;
};

} // namespace fontatlas
