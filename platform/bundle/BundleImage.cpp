// A damaged image counts as a missing one: the caller draws without it rather than stopping.
#include "platform/bundle/BundleImage.h"

#include "platform/image/PngFile.h"
#include "platform/log/SystemLog.h"

namespace platform {

std::optional<RgbaImage> readBundleImage(const Bundle &bundle, std::string_view name) {
    // pathForResource answers nothing both for an absent file and for a name it refuses, so
    // neither is logged here; only a file that exists but fails to decode leaves a log line.
    const std::optional<std::filesystem::path> path = bundle.pathForResource(name);
    if (!path) {
        return std::nullopt;
    }
    Outcome<RgbaImage> image = PngFile::read(path->string());
    if (!image) {
        systemLog(LogLevel::error, "%s", image.error().c_str());
        return std::nullopt;
    }
    return std::move(image).value();
}

bool readBundleImage(const Bundle &bundle, std::string_view name, PixelLayout layout,
                     const PngFile::Destination &destination) {
    const std::optional<std::filesystem::path> path = bundle.pathForResource(name);
    if (!path) {
        return false;
    }
    // Same lookup and logging as the first overload, but the pixels go into the destination's
    // memory in the given layout instead of a returned image.
    const Outcome<void> read = PngFile::read(path->string(), layout, destination);
    if (!read) {
        systemLog(LogLevel::error, "%s", read.error().c_str());
        return false;
    }
    return true;
}

} // namespace platform
