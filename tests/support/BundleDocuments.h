// MetaStore documents of a bundle (skins, fonts) read into a test's drawing store, the checks
// every font must pass (the shape the renderer's text layout relies on), and the hint keys.
#pragma once

#include "tests/support/SceneStore.h"

#include "app/resources/BundleNames.h"

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/xml/MXMLReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// The string-table keys of the instrument's hints, one per mode and sub-mode the visualiser
// announces, and the zero-point reset: the visualiser's own (wide, ASCII) names.
inline std::vector<std::string> hintKeys() {
    std::vector<std::string> keys;
    for (const wchar_t *key : BundleNames::Hint::all) {
        keys.emplace_back(key, key + std::wcslen(key));
    }
    return keys;
}

// Reads the document into the scene's store under the parent in one committed transaction, as
// the applications and widgets do.
inline void readDocument(SceneStore &scene, const std::filesystem::path &file,
                         const vorlund::Reference &parent) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        throw std::runtime_error("cannot open " + file.string());
    }
    const std::string document((std::istreambuf_iterator<char>(input)),
                               std::istreambuf_iterator<char>());
    vorlund::MBufferedInputStream stream(new vorlund::MBufferedInputStreamProviderBytes(
                                             vorlund::MBytesCRef(document.data(), document.size())),
                                         1024);
    const auto transaction = scene.store->createTransaction();
    vorlund::MXMLReader::read(&stream, parent, {}, scene.store, transaction);
    transaction->commit();
}

inline std::vector<float> floatsOf(const vorlund::MBytesCRef &bytes) {
    std::vector<float> numbers(bytes.size() / sizeof(float));
    if (!numbers.empty()) {
        std::memcpy(numbers.data(), bytes.data(), numbers.size() * sizeof(float));
    }
    return numbers;
}

// A stored font with the numbers of its glyph quads.
struct LoadedFont {
    vorlund::opengl::GLTextBuffer buffer;
    vorlund::opengl::GLVertices vertices;
    vorlund::opengl::GLTexCoords texCoords;
    std::vector<float> vertexNumbers;
    std::vector<float> texCoordNumbers;

    // The glyph number of the character, as the text layout finds it.
    std::optional<std::size_t> glyph(wchar_t character) const {
        const std::wstring &characters = buffer.characters.text();
        const std::size_t found = characters.find(character);
        return found == std::wstring::npos ? std::nullopt : std::optional<std::size_t>(found);
    }
    // The x of the glyph's second vertex.
    float advance(std::size_t glyph) const { return vertexNumbers[12 * glyph + 3]; }
    // The width of a one-line text in lines, as the text layout measures it: characters the
    // font lacks take no room.
    float width(const std::wstring &text) const {
        float width = 0;
        for (wchar_t character : text) {
            if (character == L' ') {
                width += buffer.spaceWidth + buffer.spacing;
            } else if (std::optional<std::size_t> found = glyph(character)) {
                width += buffer.spacing + advance(*found);
            }
        }
        return width;
    }
};

inline LoadedFont loadedFont(SceneStore &scene, vorlund::MUniqueId textBufferId) {
    LoadedFont font;
    scene.store->get(
        vorlund::Reference(vorlund::opengl::GLTextBuffer::vocabulary.type, textBufferId),
        font.buffer);
    scene.store->get(font.buffer.vertices, font.vertices);
    scene.store->get(font.buffer.texCoords, font.texCoords);
    font.vertexNumbers = floatsOf(font.vertices.data);
    font.texCoordNumbers = floatsOf(font.texCoords.data);
    return font;
}

// Four vertices and four coordinate pairs per character; each glyph a cell from (0, 0) to
// (advance, 1) with an advance above 0; coordinates in [0, 1] spanning a cell of the picture
// (atlasWidth x atlasHeight) with the quad's own proportions, so no glyph is stretched.
inline ::testing::AssertionResult isWellFormedFont(const LoadedFont &font, int atlasWidth,
                                                   int atlasHeight) {
    const std::size_t glyphs = font.buffer.characters.length();
    if (glyphs == 0 || font.vertexNumbers.size() != 12 * glyphs ||
        font.texCoordNumbers.size() != 8 * glyphs) {
        return ::testing::AssertionFailure()
               << glyphs << " characters, " << font.vertexNumbers.size() << " vertex numbers, "
               << font.texCoordNumbers.size() << " coordinate numbers";
    }
    if (!font.vertices.littleEndian || font.vertices.sampleSize != 4 ||
        !font.texCoords.littleEndian || font.texCoords.sampleSize != 4) {
        return ::testing::AssertionFailure() << "the numbers are not little-endian floats";
    }
    for (std::size_t glyph = 0; glyph < glyphs; ++glyph) {
        const float *v = &font.vertexNumbers[12 * glyph];
        const float *t = &font.texCoordNumbers[8 * glyph];
        const float advance = v[3];
        const bool cell = advance > 0 && v[0] == 0 && v[1] == 0 && v[4] == 0 && v[6] == 0 &&
                          v[7] == 1 && v[9] == advance && v[10] == 1 && v[2] == 0 && v[5] == 0 &&
                          v[8] == 0 && v[11] == 0;
        bool inside = true;
        for (int index = 0; index < 8; ++index) {
            inside = inside && t[index] >= 0 && t[index] <= 1;
        }
        // (left, top), (right, top), (left, bottom), (right, bottom)
        const bool rectangle = t[0] == t[4] && t[2] == t[6] && t[1] == t[3] && t[5] == t[7] &&
                               t[0] < t[2] && t[1] < t[5];
        const float pixelsWide = (t[2] - t[0]) * static_cast<float>(atlasWidth);
        const float pixelsHigh = (t[5] - t[1]) * static_cast<float>(atlasHeight);
        const bool proportional = std::abs(pixelsWide / pixelsHigh - advance) < 0.5f / pixelsHigh;
        if (!cell || !inside || !rectangle || !proportional) {
            return ::testing::AssertionFailure()
                   << "glyph " << glyph << " (U+" << std::hex
                   << static_cast<unsigned>(font.buffer.characters.text()[glyph]) << std::dec
                   << "): cell " << cell << ", coordinates inside " << inside << ", rectangle "
                   << rectangle << ", proportional " << proportional;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
