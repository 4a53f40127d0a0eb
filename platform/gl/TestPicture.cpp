// Drawing of the test picture, with the fixed-function pipeline the renderer uses.
#include "platform/gl/TestPicture.h"

#include "platform/gl/FramebufferTarget.h"
#include "platform/image/PngFile.h"

#include <GLES/gl.h>

namespace platform {
namespace {

// Maps a byte to GL's 0 to 1 range: 255 gives 1.0, 128 gives about 0.502.
GLfloat channel(std::uint8_t value) {
    return static_cast<GLfloat>(value) / 255.0f;
}

// depth is the eye-space z: with the projection below, larger is nearer.
void drawQuad(const TestPicture::Rectangle &rectangle, RgbaImage::Pixel colour, GLfloat depth) {
    // OpenGL counts rows from the bottom.
    const GLfloat left = static_cast<GLfloat>(rectangle.left);
    const GLfloat right = static_cast<GLfloat>(rectangle.left + rectangle.width);
    // Flips the top-left rectangle into GL's bottom-up rows: the centre quad (top 32, height 64)
    // spans rows 96 down to 32.
    const GLfloat top = static_cast<GLfloat>(TestPicture::height - rectangle.top);
    const GLfloat bottom =
        static_cast<GLfloat>(TestPicture::height - rectangle.top - rectangle.height);
    // Strip order left-bottom, right-bottom, left-top, right-top makes two triangles that together
    // cover the rectangle.
    const GLfloat corners[] = {left, bottom, depth, right, bottom, depth,
                               left, top,    depth, right, top,    depth};
    glColor4f(channel(colour.red), channel(colour.green), channel(colour.blue),
              channel(colour.alpha));
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

void TestPicture::draw() {
    glClearColor(channel(background.red), channel(background.green), channel(background.blue),
                 channel(background.alpha));
    // Depth 1.0 is the far end, so the first quads drawn at any depth in range pass GL_LESS.
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near -1 and far 1, eye z 0.5 lands at window depth 0.25 and -0.5 at 0.75.
    glOrthof(0.0f, static_cast<GLfloat>(width), 0.0f, static_cast<GLfloat>(height), -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_FLAT);
    glEnableClientState(GL_VERTEX_ARRAY);

    drawQuad(centre, centreColour, 0.5f);
    // The marker does not overlap the centre, so sharing its depth decides nothing.
    drawQuad(marker, markerColour, 0.5f);
    // Depth 0.75 is not less than the centre's 0.25, so every fragment of this quad fails the
    // test.
    drawQuad(centre, hiddenColour, -0.5f);

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glFinish();
}

Outcome<RgbaImage> TestPicture::render(const HeadlessGLContext &context) {
    Outcome<std::unique_ptr<FramebufferTarget>> target =
        FramebufferTarget::create(context, width, height);
    if (!target) {
        return Failure{target.error()};
    }
    // Binding comes first because draw() renders into whichever framebuffer is bound.
    target.value()->bind();
    draw();
    return target.value()->readPixels();
}

Outcome<void> TestPicture::renderToPngFile(const std::string &path,
                                           HeadlessGLContext::VideoDriver driver) {
    Outcome<std::unique_ptr<HeadlessGLContext>> context = HeadlessGLContext::open(driver);
    if (!context) {
        return Failure{context.error()};
    }
    Outcome<RgbaImage> picture = render(*context.value());
    if (!picture) {
        return Failure{picture.error()};
    }
    return PngFile::write(path, picture.value());
}

} // namespace platform
