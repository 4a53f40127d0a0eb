// A texture-backed framebuffer object with OES_framebuffer_object.
#include "platform/gl/GLLayer.h"

#include "platform/gl/FramebufferObjectFunctions.h"
#include "platform/gl/GLSurface.h"
#include "platform/gl/LinearTexture.h"
#include "platform/log/SystemLog.h"

namespace platform {

GLLayer::GLLayer(const FramebufferObjectFunctions &functions, int width, int height)
    : _functions(functions), _width(width), _height(height) {}

// Names zeroed by abandon are skipped and left to go with their context. Unbinding first leaves
// the default framebuffer bound.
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
    // The limit is the largest texture, because the colour attachment is a texture.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width < 1 || height < 1 || width > largest || height > largest) {
        return Failure{"a layer of " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels is outside 1 to " + std::to_string(largest) + " on a side"};
    }
    std::unique_ptr<GLLayer> layer(new GLLayer(gl, width, height));
    // Without GL_OES_texture_npot, 300x200 becomes a 512x256 texture with usedWidth 300/512, about
    // 0.586, and usedHeight 0.78125.
    const TexturePlacement placement = placeInTexture(surface, width, height);
    const int textureWidth = placement.textureWidth;
    const int textureHeight = placement.textureHeight;
    layer->_usedWidth = placement.usedWidth;
    layer->_usedHeight = placement.usedHeight;
    layer->_texture = createLinearTexture(GL_RGBA, textureWidth, textureHeight);
    // createLinearTexture leaves the new texture bound; unbinding it keeps later texture calls
    // from changing the layer's texture.
    glBindTexture(GL_TEXTURE_2D, 0);

    gl.glGenFramebuffersOES(1, &layer->_framebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, layer->_framebuffer);
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                 layer->_texture, 0);
    if (withDepth) {
        gl.glGenRenderbuffersOES(1, &layer->_depthRenderbuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, layer->_depthRenderbuffer);
        // The depth storage takes the padded texture size so that both attachments have the same
        // size.
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, textureWidth,
                                    textureHeight);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                                        GL_RENDERBUFFER_OES, layer->_depthRenderbuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
    }
    // An incomplete framebuffer is recorded and logged but still returned; isComplete lets the
    // caller decide what to do.
    const GLenum status = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    layer->_complete = status == GL_FRAMEBUFFER_COMPLETE_OES;
    if (!layer->_complete) {
        systemLog(LogLevel::error, "failed to make complete framebuffer object %x", status);
    }
    // A new layer starts transparent, not with whatever the memory held.
    glClearColor(0, 0, 0, 0);
    // This clear goes to the layer's framebuffer, which is still bound, and the layer stays the
    // drawing target on return.
    glClear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT : 0));
    return layer;
}

void GLLayer::bind() const {
    _functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, _framebuffer);
    // The viewport is the layer's size, not the padded texture's, so drawing fills the used part
    // at the texture's origin.
    glViewport(0, 0, _width, _height);
}

} // namespace platform
