// A known picture drawn with fixed-function OpenGL ES 1.1, to prove the graphics path end to
// end: context, framebuffer object, drawing, depth test, read-back and PNG.
//
// Over the background colour stand two flat quads: one over the centre half of the frame, and
// a small marker near the top-left corner that shows whether rows come back the right way up.
// A third quad, the same size as the centre one but behind it and drawn after it, stays hidden
// only while the depth buffer works.
#pragma once

#include "platform/Outcome.h"
#include "platform/gl/HeadlessGLContext.h"
#include "platform/image/RgbaImage.h"

#include <string>

namespace platform {

class TestPicture {
public:
    // In pixels, from the top-left corner of the picture.
    struct Rectangle {
        int left;
        int top;
        int width;
        int height;
    };

    static constexpr int width = 192;
    static constexpr int height = 128;

    static constexpr RgbaImage::Pixel background{32, 48, 96, 255};
    static constexpr RgbaImage::Pixel centreColour{240, 160, 32, 255};
    static constexpr RgbaImage::Pixel markerColour{64, 208, 96, 255};
    static constexpr RgbaImage::Pixel hiddenColour{255, 0, 255, 255};

    static constexpr Rectangle centre{width / 4, height / 4, width / 2, height / 2};
    static constexpr Rectangle marker{width / 16, height / 16, width / 8, height / 8};

    // Draws into the framebuffer bound in the current context, over all of a viewport of the
    // picture's size.
    static void draw();

    // Renders the picture into a new framebuffer object of the context and reads it back.
    static Outcome<RgbaImage> render(const HeadlessGLContext &context);

    // Opens a context on the given driver, renders the picture and writes it to a PNG file.
    static Outcome<void> renderToPngFile(const std::string &path,
                                         HeadlessGLContext::VideoDriver driver);
};

} // namespace platform
