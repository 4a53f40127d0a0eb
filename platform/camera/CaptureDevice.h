// A camera as capture sessions see it: the frame sizes it delivers, a stream of frames at one
// of them, and whether it can serve as a session's input now. Back ends (V4L2 devices, the test
// pattern) sit behind this one interface; a CameraSource finds them.
//
// A device feeds at most one session's input at a time; CaptureSession claims and releases it.
// Everything here may be called from any thread.
#pragma once

#include "platform/Outcome.h"
#include "platform/camera/VideoFrame.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::camera {

// Frames flow while it lives; destroying it stops them and waits for the sink's last call.
class FrameStream {
public:
    virtual ~FrameStream() = default;
};

class CaptureDevice {
public:
    // Called on a thread of the stream, one frame after the other.
    using FrameSink = std::function<void(std::shared_ptr<const VideoFrame>)>;

    virtual ~CaptureDevice() = default;

    // A short name for logs ("/dev/video0", "test pattern").
    virtual std::string name() const = 0;
    virtual bool supportsFrameSize(FrameSize size) const = 0;
    // The size a session streams at when no preset was chosen.
    virtual FrameSize defaultFrameSize() const = 0;
    // Starts delivering frames of about the size (a device may round it) to the sink; fails when
    // the device cannot stream now (busy, gone, refused the format).
    virtual Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize size, FrameSink sink) = 0;
    // Whether the device can be made an input now; the failure says why.
    virtual Outcome<void> checkInput() const = 0;

    // The session whose input the device feeds: claiming succeeds for the first claimant only,
    // until it releases the device.
    bool claimInput(const void *session);
    void releaseInput(const void *session);

private:
    std::mutex _claimMutex;
    const void *_inputOf = nullptr;
};

} // namespace platform::camera
