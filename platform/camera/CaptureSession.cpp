// The session's stream, first-frame wait and input bookkeeping.
#include "platform/camera/CaptureSession.h"

#include "platform/log/SystemLog.h"

#include <cassert>

namespace platform::camera {

CaptureSession::CaptureSession(std::shared_ptr<CaptureDevice> device,
                               std::chrono::milliseconds firstFrameTimeout)
    : _device(std::move(device)), _firstFrameTimeout(firstFrameTimeout),
      _preset(_device->defaultFrameSize()) {}

CaptureSession::~CaptureSession() {
    // Stopping first means the sink has made its last call into receive before the claim is
    // released and the members are destroyed.
    stopRunning();
    if (_input) {
        _input->device()->releaseInput(this);
    }
}

void CaptureSession::setPreset(FrameSize size) {
    std::lock_guard lock(_mutex);
    _preset = size;
}

FrameSize CaptureSession::preset() const {
    std::lock_guard lock(_mutex);
    return _preset;
}

void CaptureSession::startRunning() {
    // Held for the whole start, so a concurrent stopRunning cannot destroy the stream between its
    // creation and the first-frame wait.
    std::lock_guard control(_controlMutex);
    FrameSize size;
    {
        std::lock_guard lock(_mutex);
        if (_stream) {
            return;
        }
        size = _preset;
    }
    // Called without _mutex, because the sink takes _mutex in receive and a frame may arrive while
    // the stream is still starting.
    Outcome<std::unique_ptr<FrameStream>> started = _device->startStream(
        size, [this](std::shared_ptr<const VideoFrame> frame) { receive(std::move(frame)); });
    if (!started) {
        systemLog(LogLevel::warning, "camera %s does not stream: %s", _device->name().c_str(),
                  started.error().c_str());
        return;
    }
    std::unique_ptr<FrameStream> failed;
    {
        std::unique_lock lock(_mutex);
        _stream = std::move(started).value();
        // Waits until receive sets _running; the result is false only when the timeout passes
        // without a frame.
        if (!_frameArrived.wait_for(lock, _firstFrameTimeout, [this] { return _running; })) {
            systemLog(LogLevel::warning, "camera %s sent no frame within %lld ms",
                      _device->name().c_str(), static_cast<long long>(_firstFrameTimeout.count()));
            failed = std::move(_stream);
        }
    }
    if (failed) {
        // Destroyed outside the lock: it waits for the sink, which takes the lock.
        failed.reset();
        std::lock_guard lock(_mutex);
        // A frame that arrived after the timeout but before the stream was destroyed has set
        // _running again, so it is cleared here.
        _running = false;
        _newestFrame.reset();
    }
}

void CaptureSession::stopRunning() {
    std::lock_guard control(_controlMutex);
    std::unique_ptr<FrameStream> stream;
    {
        std::lock_guard lock(_mutex);
        stream = std::move(_stream);
    }
    // Destroyed outside _mutex because it waits for the sink's last call. Only after that are
    // _running and the frame cleared, so a late frame cannot leave the session reporting running.
    // With no stream, this only clears that state.
    stream.reset();
    std::lock_guard lock(_mutex);
    _running = false;
    _newestFrame.reset();
}

bool CaptureSession::isRunning() const {
    std::lock_guard lock(_mutex);
    return _running;
}

bool CaptureSession::canAddInput(const CaptureDeviceInput *input) const {
    if (input == nullptr || input->device() != _device) {
        return false;
    }
    {
        std::lock_guard lock(_mutex);
        if (_input) {
            return false;
        }
    }
    // Claiming to ask: a device that another session holds refuses; this one may take it.
    const bool free = _device->claimInput(this);
    if (free) {
        _device->releaseInput(this);
    }
    return free;
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
    assert(input && input->device() == _device);
    const bool claimed = _device->claimInput(this);
    assert(claimed && "the input was not checked with canAddInput");
    (void)claimed;
    std::lock_guard lock(_mutex);
    _input = std::move(input);
}

void CaptureSession::removeInput(const CaptureDeviceInput *input) {
    std::shared_ptr<CaptureDeviceInput> removed;
    {
        std::lock_guard lock(_mutex);
        if (input == nullptr || _input.get() != input) {
            return;
        }
        removed = std::move(_input);
    }
    _device->releaseInput(this);
}

std::shared_ptr<const VideoFrame> CaptureSession::newestFrame() const {
    std::lock_guard lock(_mutex);
    // Without an input the session hands out null, even while it streams.
    return _input ? _newestFrame : nullptr;
}

void CaptureSession::receive(std::shared_ptr<const VideoFrame> frame) {
    {
        std::lock_guard lock(_mutex);
        _newestFrame = std::move(frame);
        _running = true;
    }
    // Notified after unlocking, so the woken startRunning can take _mutex at once.
    _frameArrived.notify_all();
}

} // namespace platform::camera
