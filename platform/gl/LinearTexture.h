// The textures the window's views draw stretched over their frames (a GL view's layer, a camera
// picture, the UI pass's font atlas): filtered linearly, clamped at the edges, and on a context
// that only takes power-of-two sizes, padded to the next ones with the picture at the origin.
#pragma once

#include <GLES/gl.h>

namespace platform {

class GLSurface;

// Where a picture of width x height pixels lies in the texture made for it.
struct TexturePlacement {
    int textureWidth;
    int textureHeight;
    // The share of the texture the picture covers, for texture coordinates.
    float usedWidth;
    float usedHeight;
};

// The picture's own size where the surface's context takes textures of any size
// (GL_OES_texture_npot), else the next powers of two.
TexturePlacement placeInTexture(const GLSurface &surface, int width, int height);

// A new texture of the size in the format (GL_RGB or GL_RGBA, one byte a channel) filled from
// pixels (rows packed without padding, the first at texture coordinate 0) or left undefined when
// pixels is null. It is left bound to GL_TEXTURE_2D: the caller fills it further or restores its
// own binding.
GLuint createLinearTexture(GLenum format, int width, int height, const void *pixels = nullptr);

} // namespace platform
