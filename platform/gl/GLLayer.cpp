// A texture-backed framebuffer object with OES_framebuffer_object.
#include "platform/gl/GLLayer.h"

#include "platform/gl/FramebufferObjectFunctions.h"
#include "platform/gl/GLSurface.h"
#include "platform/log/SystemLog.h"

#include <bit>

namespace platform {

GLLayer::GLLayer(const FramebufferObjectFunctions &functions, int width, int height)
    : _functions(functions), _width(width), _height(height) {}

GLLayer::~GLLayer() {
    if (_framebuffer != 0) {
        _functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        _functions.glDeleteFramebuffersOES(1, &_framebuffer);
    }
    if (_depthRenderbuffer != 0) {
        _functions.glDeleteRenderbuffersOES(1, &_depthRenderbuffer);
    }
    if (_texture != 0) {
        glDeleteTextures(1, &_texture);
    }
}

Outcome<std::unique_ptr<GLLayer>> GLLayer::create(const GLSurface &surface, int width, int height,
                                                  bool withDepth) {
    const FramebufferObjectFunctions &gl = surface.framebufferFunctions();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width < 1 || height < 1 || width > largest || height > largest) {
        return Failure{"a layer of " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels is outside 1 to " + std::to_string(largest) + " on a side"};
    }
    std::unique_ptr<GLLayer> layer(new GLLayer(gl, width, height));
    int textureWidth = width;
    int textureHeight = height;
    if (!surface.hasExtension("GL_OES_texture_npot")) {
        textureWidth = static_cast<int>(std::bit_ceil(static_cast<unsigned>(width)));
        textureHeight = static_cast<int>(std::bit_ceil(static_cast<unsigned>(height)));
        layer->_usedWidth = static_cast<float>(width) / static_cast<float>(textureWidth);
        layer->_usedHeight = static_cast<float>(height) / static_cast<float>(textureHeight);
    }

    glGenTextures(1, &layer->_texture);
    glBindTexture(GL_TEXTURE_2D, layer->_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    gl.glGenFramebuffersOES(1, &layer->_framebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, layer->_framebuffer);
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                 layer->_texture, 0);
    if (withDepth) {
        gl.glGenRenderbuffersOES(1, &layer->_depthRenderbuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, layer->_depthRenderbuffer);
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, textureWidth,
                                    textureHeight);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                                        GL_RENDERBUFFER_OES, layer->_depthRenderbuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
    }
    const GLenum status = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    layer->_complete = status == GL_FRAMEBUFFER_COMPLETE_OES;
    if (!layer->_complete) {
        systemLog(LogLevel::error, "failed to make complete framebuffer object %x", status);
    }
    // A new layer starts transparent, not with whatever the memory held.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT : 0));
    return layer;
}

void GLLayer::bind() const {
    _functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, _framebuffer);
    glViewport(0, 0, _width, _height);
}

} // namespace platform
