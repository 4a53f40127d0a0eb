// A picture for views to show: premultiplied pixels shared between copies, and the scale that
// says how many pixels make a point, so that a picture made for a sharper screen shows at the
// same size in points.
//
// Named images come from a bundle as the calling code names them ("toggleFull.png", or without
// the extension). Variants beside the plain file are preferred where they fit: "<name>-pad" on
// the pad idiom, and "<name>@2x" / "<name>@3x" for the screen's scale, the sharpest one not
// above the screen's scale first.
#pragma once

#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/image/RgbaImage.h"
#include "platform/ui/Size.h"

#include <memory>
#include <optional>
#include <string_view>

namespace platform::ui {

class Image {
public:
    Image(RgbaImage pixels, double scale);

    // The variant of the named picture for the idiom and screen scale; nothing when the bundle
    // has none, or only damaged ones (logged).
    static std::optional<Image> named(const Bundle &bundle, std::string_view name,
                                      DeviceIdiom idiom, double screenScale);

    const RgbaImage &pixels() const { return *_pixels; }
    double scale() const { return _scale; }
    Size size() const { return {_pixels->width() / _scale, _pixels->height() / _scale}; }
    // The same for every copy of this image, and for no other image alive: what a texture
    // made from the pixels is kept under.
    const void *identity() const { return _pixels.get(); }
    std::weak_ptr<const RgbaImage> weakPixels() const { return _pixels; }

private:
    std::shared_ptr<const RgbaImage> _pixels;
    double _scale;
};

} // namespace platform::ui
