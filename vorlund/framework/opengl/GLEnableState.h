// The GL states the renderer switches through the enable bits of OpenGLDeviceContextMetaData:
// each is changed in GL only when the cached bit says it differs; and the viewport rectangle.
#pragma once

#include "vorlund/framework/opengl/OpenGLDeviceContextMetaData.h"

#include <GLES/gl.h>

#include <cstdint>

namespace vorlund::opengl {

inline void applyEnableState(int64_t bit, bool on) {
    auto capability = [on](GLenum cap) { on ? glEnable(cap) : glDisable(cap); };
    auto clientState = [on](GLenum array) {
        on ? glEnableClientState(array) : glDisableClientState(array);
    };
    switch (bit) {
    case OpenGLDeviceContextMetaData::vertexArrayBit:
        clientState(GL_VERTEX_ARRAY);
        break;
    case OpenGLDeviceContextMetaData::colorArrayBit:
        clientState(GL_COLOR_ARRAY);
        break;
    case OpenGLDeviceContextMetaData::textureBit:
        capability(GL_TEXTURE_2D);
        clientState(GL_TEXTURE_COORD_ARRAY);
        break;
    case OpenGLDeviceContextMetaData::normalArrayBit:
        clientState(GL_NORMAL_ARRAY);
        capability(GL_NORMALIZE);
        break;
    case OpenGLDeviceContextMetaData::cullFaceBit:
        capability(GL_CULL_FACE);
        break;
    case OpenGLDeviceContextMetaData::lightingBit:
        capability(GL_LIGHTING);
        break;
    case OpenGLDeviceContextMetaData::scissorTestBit:
        capability(GL_SCISSOR_TEST);
        break;
    }
}

// Switches one of the cached states, only when it differs from what the cache says.
inline void setEnableState(OpenGLDeviceContextMetaData &metaData, int64_t bit, bool on) {
    if (((metaData._glCurrentEnableState & bit) != 0) == on) {
        return;
    }
    applyEnableState(bit, on);
    metaData._glCurrentEnableState =
        on ? metaData._glCurrentEnableState | bit : metaData._glCurrentEnableState & ~bit;
}

// Puts GL where a new render state's caches (every enable bit clear, colour 0) expect it, for
// a context whose earlier render state is gone.
inline void resetCachedState() {
    for (int64_t bit = OpenGLDeviceContextMetaData::vertexArrayBit;
         bit <= OpenGLDeviceContextMetaData::scissorTestBit; bit <<= 1) {
        applyEnableState(bit, false);
    }
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
}

// A rectangle in unscaled pixels, scaled by the viewport scale factor and truncated toward zero,
// as viewport and scissor box.
inline void setViewportAndScissor(const OpenGLDeviceContextMetaData &metaData, float x, float y,
                                  float width, float height) {
    const MPos &scale = metaData.viewportScaleFactor;
    const auto scaledX = static_cast<GLint>(x * scale.x);
    const auto scaledY = static_cast<GLint>(y * scale.y);
    const auto scaledWidth = static_cast<GLsizei>(width * scale.x);
    const auto scaledHeight = static_cast<GLsizei>(height * scale.y);
    glViewport(scaledX, scaledY, scaledWidth, scaledHeight);
    glScissor(scaledX, scaledY, scaledWidth, scaledHeight);
}

// The metadata's current viewport as GL viewport and scissor box, with the scissor test on.
inline void applyCurrentViewport(OpenGLDeviceContextMetaData &metaData) {
    setEnableState(metaData, OpenGLDeviceContextMetaData::scissorTestBit, true);
    setViewportAndScissor(metaData, metaData._glCurrentViewportPos.x,
                          metaData._glCurrentViewportPos.y, metaData._glCurrentViewportSize.width,
                          metaData._glCurrentViewportSize.height);
}

} // namespace vorlund::opengl
