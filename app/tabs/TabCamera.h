// The camera picture behind one tab: the capture state of the tab under one lock, the start
// that the camera queue runs after the start delay, and the stop. The tab controller keeps one
// and answers its camera operations through it; the queued blocks hold it until they have run,
// so that they outlive a controller that goes meanwhile.
//
// A start is marked pending when it is scheduled and until it ends, so that one start at a time
// waits on the queue however often the tab asks; a stop cancels a start still waiting, which
// then does nothing, and keeps a start under way from placing its layer in the tab's window.
// Views are made, placed and removed on the main thread only: the queue's steps that touch them
// run there synchronously. The system-log lines are the tab's own:
// "dispatch enable", "preview start", "layer create", "layer done", "addInput",
// "addInput done", "layer add", "layer add done", "dispatch disable", "remove start",
// "remove end".
#pragma once

#include "app/tabs/CameraQueue.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureDeviceInput.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/VideoPreviewLayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TabCamera : public std::enable_shared_from_this<TabCamera> {
public:
    // Places the camera view and fits the new preview layer in the tab; main thread.
    using PlaceLayer = std::function<void()>;
    // The camera to start, or null when there is none.
    using DeviceFinder = std::function<std::shared_ptr<platform::camera::CaptureDevice>()>;

    // A preset the camera can take, with the picture's height-to-width ratio used for fitting.
    struct Preset {
        platform::camera::FrameSize size;
        float ratio;
    };
    // The first preset the device lists of 640 x 480 and 352 x 288; nothing for neither.
    static std::optional<Preset> choosePreset(const platform::camera::CaptureDevice &device);

    // Without a device finder: the program's camera source.
    static std::shared_ptr<TabCamera> make(PlaceLayer placeLayer,
                                           CameraQueue &queue = CameraQueue::process(),
                                           DeviceFinder findDevice = {});

    // --- state: any thread
    bool cameraMode() const { return read(_cameraMode); }
    // Stores the mode without starting or stopping anything.
    void storeCameraMode(bool mode);
    bool cameraPause() const { return read(_cameraPause); }
    std::shared_ptr<platform::camera::VideoPreviewLayer> previewLayer() const {
        return read(_previewLayer);
    }
    std::shared_ptr<platform::camera::CaptureDeviceInput> videoInput() const {
        return read(_videoInput);
    }
    std::shared_ptr<platform::camera::CaptureDevice> videoDevice() const {
        return read(_videoDevice);
    }
    std::shared_ptr<platform::camera::CaptureSession> captureSession() const {
        return read(_captureSession);
    }
    float videoRatio() const { return read(_videoRatio); }
    void setVideoRatio(float ratio);
    // Whether a start is scheduled or under way.
    bool isStartPending() const { return read(_pendingStart) != 0; }

    // --- operations
    // Stops (YES) or starts (NO) the session on the calling thread, in camera mode.
    void setCameraPause(bool pause);
    // Schedules the start, unless the camera is started or starting, or the mode is off.
    void enable();
    // Schedules the stop, unless no start was ever scheduled on the queue.
    void disable();

private:
    TabCamera(PlaceLayer placeLayer, CameraQueue &queue, DeviceFinder findDevice);

    // A copy of a member of the state, taken under the lock.
    template <class T> T read(const T &member) const {
        std::lock_guard lock(_mutex);
        return member;
    }
    // On the camera queue.
    void start(std::uint64_t ticket);
    void stop();
    // Whether no stop came since the start with the ticket was scheduled.
    bool isCurrentStart(std::uint64_t ticket) const;
    // Ends a start that failed: the camera is not started and the mode goes off.
    void abandonStart(std::uint64_t ticket, bool keepSession);

    const PlaceLayer _placeLayer;
    CameraQueue &_queue;
    const DeviceFinder _findDevice;

    mutable std::mutex _mutex;
    bool _cameraMode = false;
    bool _cameraPause = false;
    std::shared_ptr<platform::camera::VideoPreviewLayer> _previewLayer;
    std::shared_ptr<platform::camera::CaptureDeviceInput> _videoInput;
    std::shared_ptr<platform::camera::CaptureDevice> _videoDevice;
    std::shared_ptr<platform::camera::CaptureSession> _captureSession;
    float _videoRatio = 1.0f;
    std::uint64_t _pendingStart = 0; // the ticket of the start scheduled, 0 for none
    std::uint64_t _lastTicket = 0;
};
