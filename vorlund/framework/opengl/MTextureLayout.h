// The update listener of a viewport that shows one texture pixel for pixel in it: on its first
// call it puts a view and a textured quad into the viewport, and on every call it sets the quad's
// texture-coordinate scale and offset from the viewport's and the texture's sizes.
//
// A texture that draws an image learns its size only when the image is loaded, at its first
// draw. A layout that takes the texture's own size therefore also listens to the texture: until
// both sizes are known it leaves the scale alone, and it scales again when the texture changes.
//
// The quad draws the GLVertices object quadVertices and the GLTexCoords object quadTexCoords,
// which a loaded document puts into the store: four vertices spanning the view (-0.5 to 0.5 on
// both axes) as a triangle strip, with texture coordinates from 0 to 1 across it.
#pragma once

#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/MGLUpdateListener.h"

#include <cstdint>

namespace vorlund::opengl {

class GLCanvas;
class GLTexture;

class MTextureLayout : public MGLUpdateListener {
public:
    static constexpr MUniqueId quadVertices = static_cast<MUniqueId>(0x821990c15c6e6ffaull);
    static constexpr MUniqueId quadTexCoords = static_cast<MUniqueId>(0xd2cc5fd667a80511ull);

    // Alignments -1, 0 and 1 start, centre and end the texture on that axis; other values leave
    // the offset alone. A negative size follows the texture object's own; register the layout
    // for the texture as well so that it hears when that size becomes known.
    MTextureLayout(const Reference &texture, int32_t hAlign, int32_t vAlign, float textureWidth,
                   float textureHeight);

    // Called with the viewport, or with the texture. Throws "texture not in store" when the
    // texture is missing at the first placement; does nothing once the placed quad has left the
    // store.
    void objectChanged(OpenGLDevice &device, const MetaObject &object,
                       const MetaObject &oldObject) override;
    // The viewport leaving ends the layout's registration with the texture, which outlives it.
    void objectRemoved(OpenGLDevice &device, const MetaObject &object) override;

    // The quad as last placed.
    const GLDrawArrays &getQuad() const { return _quad; }

private:
    void takeSize(const GLTexture &texture);
    void layOut(OpenGLDevice &device, const GLCanvas &viewport);

    GLDrawArrays _quad;
    Reference _viewport;
    Reference _texture;
    int32_t _hAlign;
    int32_t _vAlign;
    float _textureWidth;
    float _textureHeight;
    bool _followsWidth;
    bool _followsHeight;
};

} // namespace vorlund::opengl
