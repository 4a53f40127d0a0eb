// A bundle's images: PNG resources decoded to premultiplied RGBA, or to a layout the caller
// names into memory of its own.
#pragma once

#include "platform/bundle/Bundle.h"
#include "platform/image/PngFile.h"
#include "platform/image/RgbaImage.h"

#include <optional>
#include <string_view>

namespace platform {

// The image of the resource with exactly this name; nothing when the bundle has no such
// resource, and nothing (with one line in the system log) when the file is no readable PNG.
std::optional<RgbaImage> readBundleImage(const Bundle &bundle, std::string_view name);

// The same into the layout at the memory the destination gives (PngFile::read); false, with the
// same log line, where the first gives nothing.
bool readBundleImage(const Bundle &bundle, std::string_view name, PixelLayout layout,
                     const PngFile::Destination &destination);

} // namespace platform
