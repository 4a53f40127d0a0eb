// A capture session over one camera: it streams at its preset while running, and hands the
// newest frame to its outputs (the preview) once an input of that camera was added.
//
// "Running" means a frame has arrived: startRunning waits for the first one (or the stream's
// failure, or a timeout) and the session reports running only then. Presets are frame sizes; a
// session can take one its device lists. Any thread may use a session; frames arrive on the
// stream's thread.
#pragma once

#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureDeviceInput.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform::camera {

class CaptureSession {
public:
    explicit CaptureSession(std::shared_ptr<CaptureDevice> device,
                            std::chrono::milliseconds firstFrameTimeout = std::chrono::seconds(3));
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;
    // Stops the stream and lets the input's device go.
    ~CaptureSession();

    bool canSetPreset(FrameSize size) const { return _device->supportsFrameSize(size); }
    // Takes effect at the next start.
    void setPreset(FrameSize size);
    FrameSize preset() const;

    // Starts the stream and waits for its first frame; a failure to start is logged and leaves
    // the session stopped. Nothing when it runs already.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // A session takes one input, of its own camera, which no other session holds.
    bool canAddInput(const CaptureDeviceInput *input) const;
    // The input must be one canAddInput accepted.
    void addInput(std::shared_ptr<CaptureDeviceInput> input);
    void removeInput(const CaptureDeviceInput *input);

    // The newest frame while the session has an input; null before the first one.
    std::shared_ptr<const VideoFrame> newestFrame() const;

private:
    void receive(std::shared_ptr<const VideoFrame> frame);

    const std::shared_ptr<CaptureDevice> _device;
    const std::chrono::milliseconds _firstFrameTimeout;
    // Serialises starts and stops, which wait for the stream's thread outside _mutex.
    std::mutex _controlMutex;
    mutable std::mutex _mutex;
    std::condition_variable _frameArrived;
    FrameSize _preset;
    std::unique_ptr<FrameStream> _stream;
    bool _running = false;
    std::shared_ptr<CaptureDeviceInput> _input;
    std::shared_ptr<const VideoFrame> _newestFrame;
};

} // namespace platform::camera
