// Texture set-up shared by the compositor's sources.
#include "platform/gl/LinearTexture.h"

#include "platform/gl/GLSurface.h"

#include <bit>

namespace platform {

TexturePlacement placeInTexture(const GLSurface &surface, int width, int height) {
    // With GL_OES_texture_npot, the texture takes the picture's size and the picture covers all of
    // it.
    if (surface.hasExtension("GL_OES_texture_npot")) {
        return {width, height, 1, 1};
    }
    // bit_ceil rounds up to a power of two: 300 becomes 512, while 256 and 1 stay as they are.
    const int textureWidth = static_cast<int>(std::bit_ceil(static_cast<unsigned>(width)));
    const int textureHeight = static_cast<int>(std::bit_ceil(static_cast<unsigned>(height)));
    return {textureWidth, textureHeight,
            static_cast<float>(width) / static_cast<float>(textureWidth),
            static_cast<float>(height) / static_cast<float>(textureHeight)};
}

GLuint createLinearTexture(GLenum format, int width, int height, const void *pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With an alignment of 1, RGB rows such as 5 pixels of 15 bytes are read without padding to 4
    // bytes. The setting stays in the context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The internal format is the same as the format, as OpenGL ES 1 requires.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    return texture;
}

} // namespace platform
