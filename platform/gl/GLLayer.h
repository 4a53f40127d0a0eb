// The layer of an OpenGL view: a texture that the view's own framebuffer renders into (the
// texture as colour attachment, with an optional 16-bit depth renderbuffer), and that the
// window's compositor then draws at the view's frame. All of it lives in the window's context,
// which must be current whenever a layer is made, bound or destroyed.
#pragma once

#include "platform/Outcome.h"

#include <memory>

namespace platform {

class GLSurface;
struct FramebufferObjectFunctions;

class GLLayer {
public:
    // Sizes must lie between 1 and the context's largest texture. An incomplete framebuffer is
    // logged as "failed to make complete framebuffer object %x" with its status and still
    // given back: drawing goes on into it, as the caller decides.
    static Outcome<std::unique_ptr<GLLayer>> create(const GLSurface &surface, int width, int height,
                                                    bool withDepth);

    GLLayer(const GLLayer &) = delete;
    GLLayer &operator=(const GLLayer &) = delete;
    ~GLLayer();

    int width() const { return _width; }
    int height() const { return _height; }
    bool isComplete() const { return _complete; }

    // Makes the layer's framebuffer the drawing target, with a viewport over all of it.
    void bind() const;

    // Forgets the GL objects without deleting them, for when their context cannot be made
    // current any more: they go with the context.
    void abandon() { _framebuffer = _texture = _depthRenderbuffer = 0; }

    unsigned int texture() const { return _texture; }
    unsigned int framebuffer() const { return _framebuffer; }
    // The part of the texture the layer's pixels fill: 1 unless the context needs textures of
    // power-of-two sizes and the texture was padded.
    float usedWidth() const { return _usedWidth; }
    float usedHeight() const { return _usedHeight; }

private:
    GLLayer(const FramebufferObjectFunctions &functions, int width, int height);

    const FramebufferObjectFunctions &_functions;
    int _width;
    int _height;
    float _usedWidth = 1;
    float _usedHeight = 1;
    bool _complete = false;
    unsigned int _framebuffer = 0;
    unsigned int _texture = 0;
    unsigned int _depthRenderbuffer = 0;
};

} // namespace platform
