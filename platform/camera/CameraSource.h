// Where the program's camera comes from, chosen at start-up as the sensor sources are: the
// kernel's V4L2 devices, a generated test pattern, or no camera at all. The calling code asks
// the chosen source for its default device, as it would ask the platform for the default video
// capture device.
#pragma once

#include "platform/Outcome.h"
#include "platform/camera/CaptureDevice.h"

#include <memory>
#include <string>

namespace platform::camera {

class CameraSource {
public:
    virtual ~CameraSource() = default;
    // The name it is chosen by ("v4l2", "pattern", "none").
    virtual const char *name() const = 0;
    // The camera to use; null when there is none. Any thread.
    virtual std::shared_ptr<CaptureDevice> defaultDevice() = 0;
};

// "v4l2" (the first /dev/video* that captures, as hasCamera finds them), "v4l2:<device file>",
// "pattern" (the test pattern, one device for the process) or "none"; or why the name is none
// of these.
Outcome<std::shared_ptr<CameraSource>> openCameraSource(const std::string &name);

// The program's source: "v4l2" until set. Any thread.
std::shared_ptr<CameraSource> cameraSource();
void setCameraSource(std::shared_ptr<CameraSource> source);

} // namespace platform::camera
