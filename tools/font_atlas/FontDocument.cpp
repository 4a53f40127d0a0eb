// Writing a font's MetaStore document. Every value is written in the value layer's own text
// form, so the reader gets back exactly what was meant: base64 for the byte vectors, the
// Reference text form for the links, hexadecimal for identifiers.
#include "tools/font_atlas/FontDocument.h"

#include "tools/font_atlas/GlyphAtlas.h"
#include "vorlund/MBytesCRef.h"
#include "vorlund/MUniqueIdText.h"
#include "vorlund/MValue.h"
#include "vorlund/Reference.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <bit>
#include <cstring>
#include <sstream>
#include <vector>

namespace fontatlas {
namespace {

namespace vocabulary = vorlund::GLDrawModelVocabulary;

// floatBytes copies each float's bytes as the host stores them, and the document labels those
// bytes little-endian, so any other byte order would give the reader different numbers.
static_assert(std::endian::native == std::endian::little,
              "the documents store little-endian floats and this tool copies them as they are");

// The pixel format of the atlas: luminance and alpha. The renderer draws with premultiplied
// colours (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and modulates the colour by the texture, so a white
// glyph's luminance must fall with its coverage; an alpha-only texture would leave the colour
// at full strength over the whole cell and draw it as a solid box.
constexpr int32_t luminanceAlphaFormat = 1;

// The value's own text form in UTF-8; it writes the base64 of the byte vectors and the space
// width, so the reader parses back the same value.
std::string text(const vorlund::MValue &value) {
    return value.toString().toUtf8();
}

// Packs the floats end to end into numbers.size() * 4 bytes in host order, then writes them as a
// byte value (base64); one glyph's 12 vertex floats become 48 bytes.
std::string floatBytes(const std::vector<float> &numbers) {
    std::string bytes(numbers.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), numbers.data(), bytes.size());
    return text(vorlund::MValue(vorlund::MBytesCRef(bytes.data(), bytes.size())));
}

// The text form of a link to the element of that type with that identifier; the text buffer uses
// it to point at its vertices and texture coordinates.
std::string reference(const vorlund::Reference &type, vorlund::MUniqueId id) {
    return vorlund::Reference(type, id).toString().toUtf8();
}

// One element on a line of its own: the class name, its identifier, then the attributes.
class Element {
public:
    // Opens the element; attributes are then chained, each on a new indented line, and close()
    // ends it with "/>", so close() must come last and only once.
    Element(const vorlund::MIdentifierCRef &className, vorlund::MUniqueId id) {
        _text << "  <" << className.text() << " _id=\"" << vorlund::MUniqueIdText::write(id)
              << "\"";
    }
    Element &attribute(const vorlund::MIdentifierCRef &name, const std::string &value) {
        // Only the value is escaped; attribute names come from the vocabulary and are written as
        // they are.
        _text << "\n      " << name.text() << "=\"" << escapedAttribute(value) << "\"";
        return *this;
    }
    std::string close() { return _text.str() + "/>\n"; }

private:
    std::ostringstream _text;
};

} // namespace

// Replaces the four characters one by one and copies every other byte unchanged, UTF-8 sequences
// included; the apostrophe stays because values are double-quoted. For example, a"b&c becomes
// a&quot;b&amp;c.
std::string escapedAttribute(const std::string &text) {
    std::string escaped;
    for (char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

std::string fontDocument(const GlyphAtlas &atlas, const FontDescription &description) {
    const auto lineHeight = static_cast<float>(atlas.lineHeight());
    const auto pictureWidth = static_cast<float>(atlas.image().width());
    const auto pictureHeight = static_cast<float>(atlas.image().height());
    std::vector<float> vertices;
    std::vector<float> texCoords;
    std::wstring characters;
    for (const GlyphCell &cell : atlas.cells()) {
        // The advance in units of one line, because the vertices are in line units; a 12-pixel
        // cell in a 24-pixel line gives 0.5.
        const float advance = static_cast<float>(cell.width) / lineHeight;
        // Three floats (x, y, z = 0) for each of the four strip corners, in the order the header
        // gives.
        vertices.insert(vertices.end(), {0, 0, 0, advance, 0, 0, 0, 1, 0, advance, 1, 0});
        // Cell edges as fractions of the picture. With a cell at x = 2 and width 12 in a 256-pixel
        // picture, left is 2/256 and right is 14/256. The bottom uses the line height because
        // every cell is one line tall.
        const float left = static_cast<float>(cell.x) / pictureWidth;
        const float right = static_cast<float>(cell.x + cell.width) / pictureWidth;
        const float top = static_cast<float>(cell.y) / pictureHeight;
        const float bottom = static_cast<float>(cell.y + atlas.lineHeight()) / pictureHeight;
        texCoords.insert(texCoords.end(), {left, top, right, top, left, bottom, right, bottom});
        // Glyph k of the vertex and texture arrays is character k of this string, so all three
        // must be built in the same cell order.
        characters += cell.character;
    }

    const FontIdentifiers &ids = description.identifiers;
    std::ostringstream document;
    document << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<!-- " << description.origin << " -->\n"
             << "<MetaStore modelId=\"" << vorlund::MUniqueIdText::write(vocabulary::modelKey)
             << "\">\n";
    // A sample size of 4 is the byte size of one 32-bit float.
    document << Element(vocabulary::GLVertices::className, ids.vertices)
                    .attribute(vocabulary::GLData::littleEndianAttribute, "true")
                    .attribute(vocabulary::GLData::sampleSizeAttribute, "4")
                    .attribute(vocabulary::GLData::dataAttribute, floatBytes(vertices))
                    .close();
    document << Element(vocabulary::GLTexCoords::className, ids.texCoords)
                    .attribute(vocabulary::GLData::littleEndianAttribute, "true")
                    .attribute(vocabulary::GLData::sampleSizeAttribute, "4")
                    .attribute(vocabulary::GLData::dataAttribute, floatBytes(texCoords))
                    .close();
    // The resolution is the line height in pixels. Spacing is 0 and line height is 1 because the
    // advances are already in line units. The space width is in the same units: a 6-pixel space in
    // a 24-pixel line gives 0.25.
    document << Element(vocabulary::GLTextBuffer::className, ids.textBuffer)
                    .attribute(vocabulary::GLData::urlAttribute, description.imageName)
                    .attribute(vocabulary::GLTexture::pixelFormatAttribute,
                               std::to_string(luminanceAlphaFormat))
                    .attribute(vocabulary::GLTextBuffer::labelAttribute, description.label)
                    .attribute(vocabulary::GLTextBuffer::resolutionAttribute,
                               std::to_string(atlas.lineHeight()))
                    .attribute(vocabulary::GLTextBuffer::baselineAttribute,
                               std::to_string(description.baseline))
                    .attribute(vocabulary::GLTextBuffer::charactersAttribute,
                               vorlund::MStringCRef(characters.c_str()).toUtf8())
                    .attribute(vocabulary::GLTextBuffer::spaceWidthAttribute,
                               text(vorlund::MValue(static_cast<float>(atlas.spaceAdvance()) /
                                                    lineHeight)))
                    .attribute(vocabulary::GLTextBuffer::spacingAttribute, "0")
                    .attribute(vocabulary::GLTextBuffer::lineHeightAttribute, "1")
                    .attribute(vocabulary::GLTextBuffer::verticesAttribute,
                               reference(vocabulary::GLVertices::type, ids.vertices))
                    .attribute(vocabulary::GLTextBuffer::texCoordsAttribute,
                               reference(vocabulary::GLTexCoords::type, ids.texCoords))
                    .close();
    document << "</MetaStore>\n";
    return document.str();
}

} // namespace fontatlas
