// Windows for picture tests: a window of the platform's view tree over an offscreen surface of
// its size, and its frames read back as pictures.
#pragma once

#include "platform/gl/OffscreenGLSurface.h"
#include "platform/image/RgbaImage.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// Null (with a failure) when no offscreen surface can be made.
inline std::unique_ptr<platform::ui::Window> openOffscreenWindow(platform::ui::Size size,
                                                                 double scale = 1) {
    auto surface = platform::OffscreenGLSurface::open(static_cast<int>(size.width * scale),
                                                      static_cast<int>(size.height * scale));
    EXPECT_TRUE(surface) << surface.error();
    if (!surface) {
        return nullptr;
    }
    return std::make_unique<platform::ui::Window>(size, scale, std::move(surface).value());
}

// A finger down and up again at the point, in window points.
inline void tap(platform::ui::Window &window, platform::ui::Point point) {
    window.handleTouches(platform::ui::Touch::Phase::began, {{1, point}}, 0);
    window.handleTouches(platform::ui::Touch::Phase::ended, {{1, point}}, 0.1);
}

// Draws one frame of the window and reads it back (an empty picture, with a failure, when it
// cannot).
inline platform::RgbaImage drawnFrame(platform::ui::Window &window, double timestamp = 0) {
    window.renderFrame(timestamp);
    auto pixels = window.surface()->readPixels();
    EXPECT_TRUE(pixels) << pixels.error();
    return pixels ? std::move(pixels).value() : platform::RgbaImage();
}

} // namespace testsupport
