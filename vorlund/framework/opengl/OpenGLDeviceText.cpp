// Text drawn with a font (a GLTextBuffer): one triangle strip per glyph from the font's glyph
// vertices and coordinates over its atlas texture, laid out in lines and aligned on the text's
// origin.
//
// A font is a file: a glyph that its vertex or coordinate array does not hold counts as missing
// from the font, so the glyph tables are never read past their end.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vorlund::opengl {

namespace {

// Four vertices of three floats and four coordinate pairs per glyph.
constexpr size_t vertexBytesPerGlyph = 4 * 3 * sizeof(GLfloat);
constexpr size_t texCoordBytesPerGlyph = 4 * 2 * sizeof(GLfloat);
constexpr int32_t noGlyph = -1;

constexpr wchar_t lineFeed = 10, space = 32, tab = 9, carriageReturn = 13;

// Restores the modelview matrix the text started from, on every way out.
struct PushedMatrix {
    PushedMatrix() { glPushMatrix(); }
    ~PushedMatrix() { glPopMatrix(); }
    PushedMatrix(const PushedMatrix &) = delete;
    PushedMatrix &operator=(const PushedMatrix &) = delete;
};

} // namespace

std::shared_ptr<const GlyphIndex> OpenGLDevice::glyphIndexOf(const GLTextBuffer &font) {
    MThreadMutexLock lock(_glyphIndexMutex);
    std::shared_ptr<const GlyphIndex> &index = _glyphIndexes[font.getInstanceId()];
    if (!index || !index->builtFrom(font.characters)) {
        index = std::make_shared<const GlyphIndex>(font.characters);
    }
    return index;
}

void OpenGLDevice::drawText(const MSimpleSharedPointer<MApplicationContext> &context,
                            OpenGLDeviceContextMetaData &metaData, const GLText &text,
                            float alpha) {
    // A text without a font names no object; looking that up would reach the tree's root, whose
    // lock must never be taken while the frame holds the window's.
    if (!text.textBuffer.isObject()) {
        return;
    }
    const MetaStoreStruct::NodeHandle fontNode =
        _storeStruct ? _storeStruct->getNode(text.textBuffer) : MetaStoreStruct::NodeHandle();
    if (!fontNode) {
        return;
    }
    MThreadMutexLock lock(fontNode->mutex);
    const MSimpleSharedPointer<MetaObject> fontObject = fontNode->object;
    const auto *font = dynamic_cast<const GLTextBuffer *>(fontObject.get());
    if (!font) {
        return;
    }
    const PushedMatrix pushed;
    applyColorAndBlend(metaData, text, alpha, false);

    const MBytesCRef vertices = getDataBytes(font->vertices);
    if (vertices->empty()) {
        return;
    }
    glVertexPointer(3, GL_FLOAT, 0, vertices->data());
    setEnableState(metaData, OpenGLDeviceContextMetaData::vertexArrayBit, true);
    setEnableState(metaData, OpenGLDeviceContextMetaData::normalArrayBit, false);
    setEnableState(metaData, OpenGLDeviceContextMetaData::colorArrayBit, false);
    setEnableState(metaData, OpenGLDeviceContextMetaData::textureBit, true);
    const int64_t name = loadTexture(context, metaData, text.textBuffer);
    const MBytesCRef texCoords = getDataBytes(font->texCoords);
    if (texCoords->empty() || name < 0) {
        return;
    }
    const size_t glyphCount =
        std::min(vertices->size() / vertexBytesPerGlyph, texCoords->size() / texCoordBytesPerGlyph);
    // A glyph advances by the x of its second vertex.
    auto advance = [&vertices](int32_t glyph) {
        GLfloat x = 0.0f;
        std::memcpy(&x, vertices->data() + glyph * vertexBytesPerGlyph + 3 * sizeof(GLfloat),
                    sizeof(x));
        return x;
    };

    // A fixed shift per alignment, then the block of lines placed by its widest line and its
    // height.
    glTranslatef(static_cast<GLfloat>(text.hAlign * 0.12), static_cast<GLfloat>(text.vAlign * 0.06),
                 0.0f);
    const std::shared_ptr<const GlyphIndex> glyphs = glyphIndexOf(*font);
    const std::wstring_view line = text.text.view();
    _glyphs.assign(line.size(), noGlyph);
    float pen = 0.0f, widest = 0.0f, blockHeight = 1.0f;
    for (size_t index = 0; index < line.size(); ++index) {
        const wchar_t character = line[index];
        if (character == lineFeed) {
            widest = std::max(widest, pen);
            pen = 0.0f;
            blockHeight += font->lineHeight;
        } else if (character == space) {
            pen += font->spaceWidth + font->spacing;
        } else if (character != tab && character != carriageReturn) {
            const size_t glyph = glyphs->glyphOf(character);
            if (glyph != GlyphIndex::noGlyph && glyph < glyphCount) {
                _glyphs[index] = static_cast<int32_t>(glyph);
                pen += font->spacing + advance(_glyphs[index]);
            }
        }
    }
    widest = std::max(widest, pen);
    if (text.vAlign == 0) {
        glTranslatef(0.0f, -blockHeight / 2.0f, 0.0f);
    } else if (text.vAlign == 1) {
        glTranslatef(0.0f, -blockHeight, 0.0f);
    }
    if (text.hAlign == 0) {
        glTranslatef(-widest / 2.0f, 0.0f, 0.0f);
    } else if (text.hAlign == 1) {
        glTranslatef(-widest, 0.0f, 0.0f);
    }

    glTexCoordPointer(2, GL_FLOAT, 0, texCoords->data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    float moved = 0.0f; // along the current line
    for (size_t index = 0; index < line.size(); ++index) {
        const wchar_t character = line[index];
        float step = 0.0f;
        if (_glyphs[index] != noGlyph) {
            glDrawArrays(GL_TRIANGLE_STRIP, 4 * _glyphs[index], 4);
            step = font->spacing + advance(_glyphs[index]);
        } else if (character == lineFeed) {
            glTranslatef(-moved, font->lineHeight, 0.0f);
            moved = 0.0f;
        } else if (character == space) {
            step = font->spaceWidth + font->spacing;
        }
        if (step != 0.0f) {
            glTranslatef(step, 0.0f, 0.0f);
            moved += step;
        }
    }
}

} // namespace vorlund::opengl
