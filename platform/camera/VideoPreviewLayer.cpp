// Frame upload and placement of the camera preview.
#include "platform/camera/VideoPreviewLayer.h"

#include "platform/gl/LinearTexture.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Window.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::camera {

VideoPreviewLayer::VideoPreviewLayer(std::shared_ptr<CaptureSession> session)
    : _session(std::move(session)) {}

// Releasing needs the window's context current. When it cannot be made current, the texture name
// is dropped and a warning is logged.
VideoPreviewLayer::~VideoPreviewLayer() {
    releaseTexture();
}

void VideoPreviewLayer::willMoveToWindow(ui::Window *window) {
    (void)window;
    // Because release also clears _shownFrame, the next draw uploads the newest frame into the new
    // window's context even if it has not changed.
    releaseTexture(); // the texture belongs to the old window's context
}

void VideoPreviewLayer::releaseTexture() {
    if (_texture == 0) {
        return;
    }
    ui::Window *const host = window();
    if (host != nullptr && host->surface() != nullptr && host->surface()->makeCurrent()) {
        glDeleteTextures(1, &_texture);
    } else {
        systemLog(LogLevel::warning, "a camera preview's texture was left behind");
    }
    _texture = 0;
    // Clearing _shownFrame makes draw upload again, because draw compares the session's newest
    // frame against it.
    _shownFrame.reset();
    _shownNumber = -1;
}

bool VideoPreviewLayer::upload(const VideoFrame &frame) {
    ui::Window *const host = window();
    if (host == nullptr || host->surface() == nullptr) {
        return false;
    }
    // A texture is created only when there is none or the frame size changed. placeInTexture
    // chooses the texture's size, and _usedWidth and _usedHeight record the part the picture
    // fills, which drawTexture receives.
    if (_texture == 0 || !(_textureSize == frame.size)) {
        if (_texture != 0) {
            glDeleteTextures(1, &_texture);
        }
        const TexturePlacement placement =
            placeInTexture(*host->surface(), frame.size.width, frame.size.height);
        _usedWidth = placement.usedWidth;
        _usedHeight = placement.usedHeight;
        _texture = createLinearTexture(GL_RGB, placement.textureWidth, placement.textureHeight);
        _textureSize = frame.size;
    } else {
        glBindTexture(GL_TEXTURE_2D, _texture);
    }
    // The compositor reads textures from the bottom row up, as framebuffers leave them.
    const std::size_t row = std::size_t(frame.size.width) * 3;
    std::vector<std::uint8_t> flipped(frame.rgb.size());
    // Row y goes to row height-1-y. Example: with height 480, source row 0 lands in row 479.
    for (int y = 0; y < frame.size.height; ++y) {
        std::memcpy(&flipped[std::size_t(frame.size.height - 1 - y) * row],
                    &frame.rgb[std::size_t(y) * row], row);
    }
    // An alignment of 1 is needed because rows are packed. A width of 641 gives 1923-byte rows,
    // which an alignment of 4 would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.size.width, frame.size.height, GL_RGB,
                    GL_UNSIGNED_BYTE, flipped.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void VideoPreviewLayer::draw(ui::Canvas &canvas, const ui::Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    // A newest frame that is the same pointer as _shownFrame means nothing new. A failed upload
    // keeps the old frame shown and tries again at the next draw.
    std::shared_ptr<const VideoFrame> newest = _session ? _session->newestFrame() : nullptr;
    if (newest && newest != _shownFrame && !newest->rgb.empty() && upload(*newest)) {
        _shownFrame = std::move(newest);
        _shownNumber = static_cast<long long>(_shownFrame->number);
    }
    if (!_shownFrame) {
        return;
    }
    ui::Rect place = frameInWindow;
    const ui::ContentMode mode = contentMode();
    // Any other mode keeps place as the whole view, stretching the picture.
    if (mode == ui::ContentMode::scaleAspectFill || mode == ui::ContentMode::scaleAspectFit) {
        // Example: a 400x200 view and a 640x480 frame give scales 0.625 and about 0.417. Fill
        // takes 0.625, giving 400x300 shifted up by 50. Fit takes 0.417, giving about 267x200
        // shifted right by about 67.
        const double widthScale = frameInWindow.size.width / _textureSize.width;
        const double heightScale = frameInWindow.size.height / _textureSize.height;
        const double scale = mode == ui::ContentMode::scaleAspectFill
                                 ? std::max(widthScale, heightScale)
                                 : std::min(widthScale, heightScale);
        place.size = {_textureSize.width * scale, _textureSize.height * scale};
        place.origin.x += (frameInWindow.size.width - place.size.width) / 2;
        place.origin.y += (frameInWindow.size.height - place.size.height) / 2;
    }
    // The clip cuts off whatever aspect fill places outside the view.
    canvas.pushClip(frameInWindow);
    canvas.drawTexture(place, _texture, _usedWidth, _usedHeight, alpha, true);
    canvas.popClip();
}

} // namespace platform::camera
