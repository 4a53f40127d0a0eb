// Named images: the variant search over the bundle's files.
#include "platform/ui/Image.h"

#include "platform/bundle/BundleImage.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

namespace platform::ui {

// Owns the pixels through a shared pointer, so copies of the Image share one RgbaImage and its
// identity.
Image::Image(RgbaImage pixels, double scale)
    : _pixels(std::make_shared<const RgbaImage>(std::move(pixels))), _scale(scale) {
    // size() divides by the scale, so a scale of zero would make sizes infinite.
    assert(scale > 0);
}

std::optional<Image> Image::named(const Bundle &bundle, std::string_view name, DeviceIdiom idiom,
                                  double screenScale) {
    constexpr std::string_view extension = ".png";
    std::string_view base = name;
    // Only a name longer than ".png" loses it, so "toggleFull.png" and "toggleFull" both give
    // "toggleFull", while ".png" alone stays as the base.
    if (base.size() > extension.size() && base.ends_with(extension)) {
        base.remove_suffix(extension.size());
    }
    // The screen scale is rounded and kept within 1 to 3: 2.6 starts at 3, 0.5 at 1, and 4 at 3.
    const int sharpest = std::clamp(static_cast<int>(std::lround(screenScale)), 1, 3);
    std::vector<std::string_view> idiomSuffixes;
    if (idiom == DeviceIdiom::pad) {
        idiomSuffixes.push_back("-pad");
    }
    idiomSuffixes.push_back("");
    for (int scale = sharpest; scale >= 1; --scale) {
        const std::string scaleSuffix = scale > 1 ? "@" + std::to_string(scale) + "x" : "";
        for (const std::string_view idiomSuffix : idiomSuffixes) {
            std::string file(base);
            file.append(idiomSuffix).append(scaleSuffix).append(extension);
            // The first file that yields pixels wins. Its own scale, not the screen's, becomes the
            // Image's scale.
            if (std::optional<RgbaImage> pixels = readBundleImage(bundle, file)) {
                return Image(std::move(*pixels), scale);
            }
        }
    }
    return std::nullopt;
}

} // namespace platform::ui
