// The render state of one GL context (one view): scale factors, the GL state the renderer has
// switched on (changed only on difference), the current viewport, the texture tables and the
// scratch buffers and the context's extension functions. Lives as long as its view. Every view of
// a native window draws with that window's one context, which outlives the views, so the GL
// objects the tables name are deleted when the view leaves its window
// (OpenGLDevice::releaseContextObjects), not left to the context's end.
#pragma once

#include "vorlund/MBytesCRef.h"
#include "vorlund/MPos.h"
#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSize.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/DynamicBuffer.h"
#include "vorlund/framework/opengl/GLExtensionFunctions.h"

#include <cstdint>

namespace vorlund::opengl {

class OpenGLDeviceContextMetaData {
public:
    // Bits of _glCurrentEnableState.
    static constexpr int64_t vertexArrayBit = 0x02;
    static constexpr int64_t colorArrayBit = 0x04;
    static constexpr int64_t textureBit = 0x08; // 2-D texturing and the texture-coordinate array
    static constexpr int64_t normalArrayBit = 0x10; // with normalising
    static constexpr int64_t cullFaceBit = 0x20;
    static constexpr int64_t lightingBit = 0x40;
    static constexpr int64_t scissorTestBit = 0x80;

    OpenGLDeviceContextMetaData() = default;
    OpenGLDeviceContextMetaData(const OpenGLDeviceContextMetaData &) = delete;
    OpenGLDeviceContextMetaData &operator=(const OpenGLDeviceContextMetaData &) = delete;
    virtual ~OpenGLDeviceContextMetaData() = default;

    // Pixels per point of the view.
    MPos scaleFactor{1.0f, 1.0f};
    // Applied to every viewport and scissor rectangle.
    MPos viewportScaleFactor{1.0f, 1.0f};
    int64_t _glCurrentEnableState = 0;
    // The colour last set, as its RGBA key; no key equals unknownColorState.
    static constexpr int64_t unknownColorState = -1;
    int64_t _glCurrentColorState = 0;
    // The current GL viewport in unscaled pixels, bottom-left origin.
    MPos _glCurrentViewportPos;
    MSize _glCurrentViewportSize;
    MSimpleHashtable<Reference, unsigned int> textureRef2Id;
    MSimpleHashtable<Reference, int> genTextureRef2RefreshState;
    MSimpleHashtable<Reference, unsigned int> genTextureRef2Framebuffer;
    // The depth renderbuffer of a generated texture that asks for one.
    MSimpleHashtable<Reference, unsigned int> genTextureRef2DepthRenderbuffer;
    // Texture coordinates scaled to the used part of a padded texture, by coordinate object.
    struct ScaledTexCoords {
        MPos used;
        MBytesCRef bytes;
    };
    MSimpleHashtable<Reference, ScaledTexCoords> scaledTexCoords;
    DynamicBuffer texcoordBuffer;
    DynamicBuffer vertexBuffer;
    unsigned int viewRenderbuffer = 0;
    unsigned int viewFramebuffer = 0;
    unsigned int depthRenderbuffer = 0;
    int _glCurrentBlendFunc = 0;
    // Whether GL_BLEND is on: each viewport switches it on, an opaque component off.
    bool _glCurrentBlending = true;
    // The extension entry points of this context, looked up by whoever made it.
    GLExtensionFunctions glExtensions;
    // The used part (width and height fractions) of each texture padded to powers of two, whose
    // coordinates every primitive must scale, also one that first shows it after its upload.
    MSimpleHashtable<Reference, MPos> paddedTextures;
    // The textures uploaded without a transparent pixel, in GL as in their bytes (not padded):
    // those a component may draw with blending off.
    MSimpleHashtable<Reference, bool> opaqueTextures;
};

} // namespace vorlund::opengl
