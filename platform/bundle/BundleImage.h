// A bundle's images: PNG resources decoded to premultiplied RGBA.
#pragma once

#include "platform/bundle/Bundle.h"
#include "platform/image/RgbaImage.h"

#include <optional>
#include <string_view>

namespace platform {

// The image of the resource with exactly this name; nothing when the bundle has no such
// resource, and nothing (with one line in the system log) when the file is no readable PNG.
std::optional<RgbaImage> readBundleImage(const Bundle &bundle, std::string_view name);

} // namespace platform
