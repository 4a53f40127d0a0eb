// A framebuffer object with a colour and a depth renderbuffer of one pixel size: the place a
// context without a visible window draws into, and whose pixels are read back afterwards.
#pragma once

#include "platform/Outcome.h"
#include "platform/image/RgbaImage.h"

#include <memory>

namespace platform {

class HeadlessGLContext;
struct FramebufferObjectFunctions;

class FramebufferTarget {
public:
    // The context must be current, now and whenever the target is used or destroyed, and must
    // outlive the target. Sizes must lie between 1 and the context's largest renderbuffer.
    // An incomplete framebuffer is logged with its status and reported as a failure.
    static Outcome<std::unique_ptr<FramebufferTarget>> create(const HeadlessGLContext &context,
                                                              int width, int height);

    FramebufferTarget(const FramebufferTarget &) = delete;
    FramebufferTarget &operator=(const FramebufferTarget &) = delete;
    ~FramebufferTarget();

    int width() const { return _width; }
    int height() const { return _height; }
    // The framebuffer object's GL name, to bind again after drawing elsewhere.
    unsigned int framebuffer() const { return _framebuffer; }

    // Makes this the framebuffer that drawing goes to, with a viewport over all of it.
    void bind() const;

    // The colour buffer as premultiplied RGBA, rows from the top down (OpenGL counts them from
    // the bottom up).
    Outcome<RgbaImage> readPixels() const;

    // The same for whatever framebuffer is bound in the current context, of the given size.
    static Outcome<RgbaImage> readBoundFramebuffer(int width, int height);

private:
    FramebufferTarget(const FramebufferObjectFunctions &functions, int width, int height);

    const FramebufferObjectFunctions &_functions;
    int _width;
    int _height;
    unsigned int _framebuffer = 0;
    unsigned int _colourRenderbuffer = 0;
    unsigned int _depthRenderbuffer = 0;
};

} // namespace platform
