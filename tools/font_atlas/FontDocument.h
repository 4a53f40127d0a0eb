// The MetaStore document of a font: the GLTextBuffer over an atlas picture, with the GLVertices
// and GLTexCoords of its glyph cells, all children of the document's parent (the GLContext).
//
// Glyph k is four vertices drawn as a triangle strip, in units of one line: (0, 0), (a, 0),
// (0, 1), (a, 1) with a the advance, y growing downward, so that the second vertex's x is the
// advance the text layout moves the pen by. Its texture coordinates are the cell's corners in
// the picture, in the same order. Numbers are 32-bit floats, little-endian, in base64.
#pragma once

#include "vorlund/MUniqueId.h"

#include <string>

namespace fontatlas {

class GlyphAtlas;

struct FontIdentifiers {
    vorlund::MUniqueId textBuffer = 0;
    vorlund::MUniqueId vertices = 0;
    vorlund::MUniqueId texCoords = 0;
};

struct FontDescription {
    FontIdentifiers identifiers;
    // The bundle image of the atlas ("zelvora_font.png").
    std::string imageName;
    // The face's name, kept as the font's label.
    std::string label;
    // Pixels from a line's top to its baseline, kept as the font's baseline.
    int baseline = 0;
    // A comment at the top saying where the document comes from.
    std::string origin;
};

// The document as UTF-8 text.
std::string fontDocument(const GlyphAtlas &atlas, const FontDescription &description);

// The text with the characters that XML gives a meaning to written as entities, fit for a
// double-quoted attribute value.
std::string escapedAttribute(const std::string &text);

} // namespace fontatlas
