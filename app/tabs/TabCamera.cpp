// The tab's camera start and stop on the camera queue, and its state.
#include "app/tabs/TabCamera.h"

#include "platform/camera/CameraSource.h"
#include "platform/foundation/RunLoop.h"
#include "platform/log/SystemLog.h"

#include <future>

using platform::LogLevel;
using platform::systemLog;
using namespace platform::camera;

namespace {

// Runs the block on the main thread and returns once it has run; false, without running it,
// when there is no main run loop to run it.
bool runOnMainThread(const std::function<void()> &block) {
    // On the main thread the block runs at once: posting it and waiting would never return.
    if (platform::RunLoop::isMainThread()) {
        block();
        return true;
    }
    // The posted block reaches the promise by reference; the wait below keeps it alive until
    // set_value.
    std::promise<void> done;
    if (!platform::RunLoop::postToMain([&] {
            block();
            done.set_value();
        })) {
        systemLog(LogLevel::error, "camera: no main run loop for the preview");
        return false;
    }
    done.get_future().wait();
    return true;
}

} // namespace

std::optional<TabCamera::Preset> TabCamera::choosePreset(const CaptureDevice &device) {
    // Presets are tried in order: 640x480 (ratio 1.333) first, then 352x288 (ratio 1.222).
    for (const Preset preset :
         {Preset{{640, 480}, 4.0f / 3.0f}, Preset{{352, 288}, 352.0f / 288.0f}}) {
        if (device.supportsFrameSize(preset.size)) {
            return preset;
        }
    }
    return std::nullopt;
}

std::shared_ptr<TabCamera> TabCamera::make(PlaceLayer placeLayer, CameraQueue &queue,
                                           DeviceFinder findDevice) {
    if (!findDevice) {
        findDevice = [] { return cameraSource()->defaultDevice(); };
    }
    // Owned by a shared_ptr from the start, since enable and disable hand shared_from_this to
    // their queued blocks.
    return std::shared_ptr<TabCamera>(
        new TabCamera(std::move(placeLayer), queue, std::move(findDevice)));
}

TabCamera::TabCamera(PlaceLayer placeLayer, CameraQueue &queue, DeviceFinder findDevice)
    : _placeLayer(std::move(placeLayer)), _queue(queue), _findDevice(std::move(findDevice)) {}

void TabCamera::storeCameraMode(bool mode) {
    std::lock_guard lock(_mutex);
    _cameraMode = mode;
}

void TabCamera::setVideoRatio(float ratio) {
    std::lock_guard lock(_mutex);
    _videoRatio = ratio;
}

void TabCamera::setCameraPause(bool pause) {
    std::shared_ptr<CaptureSession> session;
    {
        std::lock_guard lock(_mutex);
        // A repeated value changes nothing; a new one is kept even without camera mode, though no
        // session is touched then.
        if (pause == _cameraPause) {
            return;
        }
        _cameraPause = pause;
        if (!_cameraMode) {
            return;
        }
        // The session is started or stopped outside the lock.
        session = _captureSession;
    }
    if (!session) {
        return;
    }
    if (pause) {
        session->stopRunning();
    } else {
        session->startRunning();
    }
}

void TabCamera::enable() {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(_mutex);
        // A tab with a device, a start already pending or camera mode off schedules nothing, so
        // repeated enables queue one start.
        if (_videoDevice || _pendingStart != 0 || !_cameraMode) {
            return;
        }
        // Each scheduled start gets a new ticket: enable (ticket 1), disable (pending 0), enable
        // (ticket 2); start(1) then finds 2 pending and returns.
        ticket = _pendingStart = ++_lastTicket;
    }
    platform::SerialQueue &queue = _queue.queue();
    systemLog(LogLevel::info, "dispatch enable");
    // The serial queue runs starts and stops in order; a start waits the delay first.
    queue.asyncAfter(_queue.startDelay(),
                     [self = shared_from_this(), ticket] { self->start(ticket); });
}

void TabCamera::disable() {
    // No queue means no start was ever scheduled, so there is nothing to stop.
    platform::SerialQueue *queue = _queue.existing();
    if (queue == nullptr) {
        return;
    }
    systemLog(LogLevel::info, "dispatch disable");
    {
        std::lock_guard lock(_mutex);
        // Cleared before the stop is queued, so a start still waiting its delay returns at its
        // ticket check.
        _pendingStart = 0;
    }
    queue->async([self = shared_from_this()] { self->stop(); });
}

void TabCamera::abandonStart(std::uint64_t ticket, bool keepSession) {
    std::lock_guard lock(_mutex);
    // Camera mode goes off: later enables do nothing until storeCameraMode(true).
    _videoDevice.reset();
    _cameraMode = false;
    if (!keepSession) {
        _captureSession.reset();
    }
    // A newer enable's ticket stays pending.
    if (_pendingStart == ticket) {
        _pendingStart = 0;
    }
}

bool TabCamera::isCurrentStart(std::uint64_t ticket) const {
    return read(_pendingStart) == ticket;
}

void TabCamera::start(std::uint64_t ticket) {
    if (!isCurrentStart(ticket)) {
        return; // a stop came after it was scheduled
    }
    systemLog(LogLevel::info, "preview start");
    // The device is looked up on the queue's thread, when the start runs.
    const std::shared_ptr<CaptureDevice> device = _findDevice();
    if (!device) {
        abandonStart(ticket, false);
        return;
    }
    auto session = std::make_shared<CaptureSession>(device);
    const std::optional<Preset> preset = choosePreset(*device);
    {
        std::lock_guard lock(_mutex);
        _videoDevice = device;
        _captureSession = session;
        // Without a supported preset the session keeps its own and the ratio stays as it was.
        if (preset) {
            _videoRatio = preset->ratio;
        }
    }
    if (preset) {
        session->setPreset(preset->size);
    }
    session->startRunning();
    if (!session->isRunning()) {
        // The session that did not run is kept; a later stop drops it.
        abandonStart(ticket, true);
        return;
    }
    // The preview layer is made on the main thread while the queue waits for it.
    runOnMainThread([&] {
        systemLog(LogLevel::info, "layer create");
        auto layer = std::make_shared<VideoPreviewLayer>(session);
        {
            std::lock_guard lock(_mutex);
            _previewLayer = std::move(layer);
        }
        systemLog(LogLevel::info, "layer done");
    });
    auto input = std::make_shared<CaptureDeviceInput>(device);
    {
        std::lock_guard lock(_mutex);
        _videoInput = input;
    }
    // A start that fails from here on stops the session it started: nothing else would.
    if (!session->canAddInput(input.get())) {
        session->stopRunning();
        abandonStart(ticket, false);
        return;
    }
    if (input->error()) {
        session->stopRunning();
        abandonStart(ticket, true);
        return;
    }
    systemLog(LogLevel::info, "addInput");
    // The queue waits until the main thread has added the input.
    runOnMainThread([&] { session->addInput(input); });
    systemLog(LogLevel::info, "addInput done");
    runOnMainThread([&] {
        systemLog(LogLevel::info, "layer add");
        // A tab that went meanwhile has taken its camera view away and queued the stop: the
        // layer is not placed again in a window the tab has left.
        if (_placeLayer && isCurrentStart(ticket)) {
            _placeLayer();
        }
        systemLog(LogLevel::info, "layer add done");
    });
    // Done: the ticket is cleared, and enable still does nothing while _videoDevice is set, until
    // a stop.
    std::lock_guard lock(_mutex);
    if (_pendingStart == ticket) {
        _pendingStart = 0;
    }
}

void TabCamera::stop() {
    systemLog(LogLevel::info, "remove start");
    std::shared_ptr<VideoPreviewLayer> layer;
    std::shared_ptr<CaptureDeviceInput> input;
    std::shared_ptr<CaptureSession> session;
    {
        std::lock_guard lock(_mutex);
        // Moved out under the lock: a second stop finds no layer or input to remove.
        layer = std::move(_previewLayer);
        input = std::move(_videoInput);
        session = _captureSession;
    }
    if (layer) {
        // The view leaves its tree, and goes, where views live.
        runOnMainThread([&] {
            layer->removeFromSuperview();
            layer.reset();
        });
    }
    // The input leaves the session before the session stops.
    if (session && input) {
        session->removeInput(input.get());
    }
    if (session && session->isRunning()) {
        session->stopRunning();
    }
    {
        std::lock_guard lock(_mutex);
        // Session and device go last, so that enable can schedule a start again.
        _captureSession.reset();
        _videoDevice.reset();
    }
    systemLog(LogLevel::info, "remove end");
}
