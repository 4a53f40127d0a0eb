// A camera of the kernel's video capture interface (V4L2), read through libv4l2, which turns
// whatever the device sends (YUYV, MJPEG, ...) into 24-bit RGB. Frames come by memory-mapped
// streaming on a thread of the stream; the kernel lets one stream at a time use a device, so a
// second start while one runs fails as busy.
#pragma once

#include "platform/camera/CaptureDevice.h"

#include <filesystem>
#include <vector>

namespace platform::camera {

class V4l2CaptureDevice : public CaptureDevice {
public:
    // The sizes a device offers for RGB: listed ones, or a range with steps.
    struct FrameSizes {
        std::vector<FrameSize> listed;
        FrameSize minimum;
        FrameSize maximum;
        FrameSize step; // zero width: no range
        bool contains(FrameSize size) const;
    };

    // Asks the device for its RGB frame sizes; fails when it is no capture device.
    static Outcome<std::shared_ptr<V4l2CaptureDevice>> open(const std::filesystem::path &device);

    std::string name() const override { return _path.string(); }
    bool supportsFrameSize(FrameSize size) const override { return _sizes.contains(size); }
    FrameSize defaultFrameSize() const override { return _defaultSize; }
    Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize size, FrameSink sink) override;
    Outcome<void> checkInput() const override;

private:
    V4l2CaptureDevice(std::filesystem::path path, FrameSizes sizes, FrameSize defaultSize)
        : _path(std::move(path)), _sizes(std::move(sizes)), _defaultSize(defaultSize) {}

    std::filesystem::path _path;
    FrameSizes _sizes;
    FrameSize _defaultSize;
};

} // namespace platform::camera
