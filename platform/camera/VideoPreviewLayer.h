// The picture of a capture session on screen: a view that shows the session's newest frame,
// placed by its content mode (aspect fill crops the picture to cover the view, aspect fit shows
// all of it, anything else stretches it). Frames arrive on the camera's thread; the view takes
// the newest one when its window is composited and uploads it as a texture of the window's
// context there, on the main thread. Nothing shows until the session has an input and a frame.
#pragma once

#include "platform/camera/CaptureSession.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform::camera {

class VideoPreviewLayer : public ui::View {
public:
    explicit VideoPreviewLayer(std::shared_ptr<CaptureSession> session);
    ~VideoPreviewLayer() override;

    const std::shared_ptr<CaptureSession> &session() const { return _session; }
    // The number of the frame shown last, or -1 before the first.
    long long shownFrameNumber() const { return _shownNumber; }

    void draw(ui::Canvas &canvas, const ui::Rect &frameInWindow, float alpha) override;

protected:
    void willMoveToWindow(ui::Window *window) override;

private:
    // Makes the texture hold the frame; false when there is no context to upload into.
    bool upload(const VideoFrame &frame);
    void releaseTexture();

    std::shared_ptr<CaptureSession> _session;
    std::shared_ptr<const VideoFrame> _shownFrame;
    long long _shownNumber = -1;
    unsigned int _texture = 0;
    FrameSize _textureSize;
    float _usedWidth = 1;
    float _usedHeight = 1;
};

} // namespace platform::camera
