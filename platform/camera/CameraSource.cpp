// The camera sources by name, and the program's choice.
#include "platform/camera/CameraSource.h"

#include "platform/camera/TestPatternDevice.h"
#include "platform/camera/V4l2CaptureDevice.h"
#include "platform/device/HardwareFacts.h"
#include "platform/log/SystemLog.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace platform::camera {
namespace {

// The kernel's devices, looked up at every request: cameras come and go.
class V4l2CameraSource : public CameraSource {
public:
    // No device file: the first one that captures.
    explicit V4l2CameraSource(std::optional<std::filesystem::path> device)
        : _device(std::move(device)) {}

    const char *name() const override { return "v4l2"; }
    // Looks up and opens a device on every call, so a camera plugged in after start-up is found.
    // With a fixed device file, the hardware scan is skipped and only that file is tried. Finding
    // no capture device gives null without a log line, while a failed open is logged and also
    // gives null.
    std::shared_ptr<CaptureDevice> defaultDevice() override {
        std::filesystem::path path;
        if (_device) {
            path = *_device;
        } else {
            const std::vector<std::filesystem::path> found = HardwareFacts().videoCaptureDevices();
            if (found.empty()) {
                return nullptr;
            }
            path = found.front();
        }
        Outcome<std::shared_ptr<V4l2CaptureDevice>> opened = V4l2CaptureDevice::open(path);
        if (!opened) {
            systemLog(LogLevel::warning, "no camera: %s", opened.error().c_str());
            return nullptr;
        }
        return opened.value();
    }

private:
    std::optional<std::filesystem::path> _device;
};

class TestPatternSource : public CameraSource {
public:
    const char *name() const override { return "pattern"; }
    // The same device on every call, made together with the source, so all sessions of this source
    // share one device and its single input claim.
    std::shared_ptr<CaptureDevice> defaultDevice() override { return _device; }

private:
    std::shared_ptr<CaptureDevice> _device = std::make_shared<TestPatternDevice>();
};

class NoCameraSource : public CameraSource {
public:
    const char *name() const override { return "none"; }
    std::shared_ptr<CaptureDevice> defaultDevice() override { return nullptr; }
};

std::mutex chosenMutex;
// A function-local static, so the default v4l2 source is made on first use. Callers hold
// chosenMutex, and the returned reference lets setCameraSource replace the source.
std::shared_ptr<CameraSource> &chosen() {
    static std::shared_ptr<CameraSource> source = std::make_shared<V4l2CameraSource>(std::nullopt);
    return source;
}

} // namespace

Outcome<std::shared_ptr<CameraSource>> openCameraSource(const std::string &name) {
    const std::string v4l2 = "v4l2";
    if (name == v4l2) {
        return std::shared_ptr<CameraSource>(std::make_shared<V4l2CameraSource>(std::nullopt));
    }
    // The device file follows the colon: "v4l2:/dev/video2" gives "/dev/video2" (substr from 5). A
    // bare "v4l2:" fails the length check and ends in the unknown-name failure.
    if (name.starts_with(v4l2 + ":") && name.size() > v4l2.size() + 1) {
        return std::shared_ptr<CameraSource>(
            std::make_shared<V4l2CameraSource>(name.substr(v4l2.size() + 1)));
    }
    if (name == "pattern") {
        return std::shared_ptr<CameraSource>(std::make_shared<TestPatternSource>());
    }
    if (name == "none") {
        return std::shared_ptr<CameraSource>(std::make_shared<NoCameraSource>());
    }
    return Failure{"unknown camera source \"" + name + "\" (v4l2, v4l2:<device>, pattern, none)"};
}

std::shared_ptr<CameraSource> cameraSource() {
    std::lock_guard lock(chosenMutex);
    // A copy of the pointer, so a caller keeps its source alive even when setCameraSource replaces
    // it meanwhile.
    return chosen();
}

void setCameraSource(std::shared_ptr<CameraSource> source) {
    std::lock_guard lock(chosenMutex);
    chosen() = std::move(source);
}

} // namespace platform::camera
