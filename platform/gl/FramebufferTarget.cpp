// Framebuffer object set-up, binding and read-back with OES_framebuffer_object.
#include "platform/gl/FramebufferTarget.h"

#include "platform/gl/FramebufferObjectFunctions.h"
#include "platform/gl/HeadlessGLContext.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace platform {
namespace {

// Errors left over from earlier calls must not be blamed on the next step.
void clearGLErrors() {
    // The 32-read cap keeps a context that keeps reporting errors from holding the caller here for
    // ever.
    for (int guard = 0; guard < 32 && glGetError() != GL_NO_ERROR; ++guard) {
    }
}

std::string hexadecimal(unsigned int value) {
    char text[16];
    // Sixteen bytes hold the at most eight hex digits of a 32-bit value and the terminator. An
    // error of 1282 is written as "502".
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

Failure glFailure(const std::string &step, GLenum error) {
    return Failure{step + " failed with OpenGL error 0x" + hexadecimal(error)};
}

} // namespace

FramebufferTarget::FramebufferTarget(const FramebufferObjectFunctions &functions, int width,
                                     int height)
    : _functions(functions), _width(width), _height(height) {}

// Unbinding before deleting leaves the default framebuffer bound rather than a deleted name. A
// failed create drops its half-made target here, so every name generated so far is released, and
// names still 0 are skipped.
FramebufferTarget::~FramebufferTarget() {
    if (_framebuffer != 0) {
        _functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        _functions.glDeleteFramebuffersOES(1, &_framebuffer);
    }
    if (_depthRenderbuffer != 0) {
        _functions.glDeleteRenderbuffersOES(1, &_depthRenderbuffer);
    }
    if (_colourRenderbuffer != 0) {
        _functions.glDeleteRenderbuffersOES(1, &_colourRenderbuffer);
    }
}

Outcome<std::unique_ptr<FramebufferTarget>>
FramebufferTarget::create(const HeadlessGLContext &context, int width, int height) {
    // The target keeps a reference to this table, which the context owns, so the context must
    // outlive the target.
    const FramebufferObjectFunctions &gl = context.framebufferFunctions();
    // Clearing first means the single glGetError check after the set-up sees only errors from the
    // set-up.
    clearGLErrors();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &largest);
    // With largest 4096, a size of 4096x1 passes and 4097x1 or 0x10 fails. If the query fails,
    // largest stays 0 and every size is refused.
    if (width < 1 || height < 1 || width > largest || height > largest) {
        return Failure{"a framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels is outside 1 to " + std::to_string(largest) + " on a side"};
    }
    // 8 bits per channel, as the pictures are read back and stored; the extension's core
    // colour formats have 4 to 6.
    if (!context.hasExtension("GL_OES_rgb8_rgba8")) {
        return Failure{"the OpenGL ES context lacks GL_OES_rgb8_rgba8 for 8-bit colour"};
    }
    // The depth buffer is 24-bit when GL_OES_depth24 is present, and 16-bit otherwise.
    GLenum depthFormat = context.hasExtension("GL_OES_depth24") ? GL_DEPTH_COMPONENT24_OES
                                                                : GL_DEPTH_COMPONENT16_OES;

    // From here the unique_ptr owns the target, so every early return below deletes the GL objects
    // made so far.
    std::unique_ptr<FramebufferTarget> target(new FramebufferTarget(gl, width, height));
    gl.glGenFramebuffersOES(1, &target->_framebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, target->_framebuffer);

    gl.glGenRenderbuffersOES(1, &target->_colourRenderbuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, target->_colourRenderbuffer);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                    GL_RENDERBUFFER_OES, target->_colourRenderbuffer);

    gl.glGenRenderbuffersOES(1, &target->_depthRenderbuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, target->_depthRenderbuffer);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, depthFormat, width, height);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                                    GL_RENDERBUFFER_OES, target->_depthRenderbuffer);
    // The renderbuffer is unbound, but the framebuffer stays bound, so a successful create leaves
    // the target as the drawing target.
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);

    // GL errors stay recorded until read, so this one check catches a failure in any generate,
    // bind, storage or attach call above.
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        return glFailure("creating a " + std::to_string(width) + "x" + std::to_string(height) +
                             " framebuffer object",
                         error);
    }
    // A framebuffer can be free of GL errors and still be incomplete, for instance with a format
    // combination the driver cannot render to.
    GLenum status = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        systemLog(LogLevel::error, "failed to make complete framebuffer object %x", status);
        return Failure{"failed to make complete framebuffer object " + hexadecimal(status)};
    }
    return target;
}

void FramebufferTarget::bind() const {
    _functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, _framebuffer);
    glViewport(0, 0, _width, _height);
}

Outcome<RgbaImage> FramebufferTarget::readPixels() const {
    // The target's framebuffer is bound first and stays bound after the read.
    _functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, _framebuffer);
    return readBoundFramebuffer(_width, _height);
}

Outcome<RgbaImage> FramebufferTarget::readBoundFramebuffer(int width, int height) {
    clearGLErrors();
    RgbaImage image(width, height);
    // Rows are written back to back with no padding. The setting stays in the context for later
    // reads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bytes());
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        return glFailure("reading back the framebuffer", error);
    }
    // Rows are swapped pairwise from the outside in until the pointers meet. For 5 rows, 0 swaps
    // with 4 and 1 with 3, and row 2 stays. For one row, top equals bottom and nothing is swapped.
    std::uint8_t *top = image.bytes();
    std::uint8_t *bottom = image.bytes() + image.byteCount() - image.rowBytes();
    for (; top < bottom; top += image.rowBytes(), bottom -= image.rowBytes()) {
        std::swap_ranges(top, top + image.rowBytes(), bottom);
    }
    return image;
}

} // namespace platform
