/*
 * Draws a bar's places and turns touches into taps on them. setPlaces stores the places; draw
 * gives each place a box from its shares of the bar's width, picks its colour, and hands it to
 * drawStacked or drawSingle depending on _stacksImages. A place's picture comes from pictureOf:
 * its own picture, else image(), which looks up the named picture in the main bundle and caches it
 * for the current window scale. touchesBegan remembers the place under the finger and touchesEnded
 * taps a place only if the finger lifts over that same place.
 */
#include "platform/ui/BarView.h"

#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace platform::ui {

namespace {
constexpr Colour plainTitle{0.85f, 0.85f, 0.85f, 1};
constexpr Colour disabledTitle{0.45f, 0.45f, 0.45f, 1};
} // namespace

BarView::BarView(const Rect &frame) : View(frame) {
    setBackgroundColour(Colour{0.1f, 0.1f, 0.1f, 1});
}

const std::optional<Image> &BarView::image(const std::string &name) {
    // Outside a window the scale is 1. The cache holds pictures at a single scale, and _imageScale
    // starts at 0, so the first call always sets it. Moving from a scale 2 window to a scale 1
    // window empties the cache. That also ends any reference an earlier call returned.
    const double scale = window() != nullptr ? window()->scale() : 1;
    if (scale != _imageScale) {
        _images.clear();
        _imageScale = scale;
    }
    auto found = _images.find(name);
    if (found == _images.end()) {
        // An empty name skips the bundle and caches none under the empty key. Pictures the bundle
        // lacks are cached as none too, so each name is looked up once per scale.
        const Bundle *bundle = name.empty() ? nullptr : Bundle::main();
        found =
            _images
                .emplace(name, bundle != nullptr ? Image::named(*bundle, name, deviceIdiom(), scale)
                                                 : std::nullopt)
                .first;
    }
    // The reference points into the map and stays good until a scale change clears it.
    return found->second;
}

const std::optional<Image> &BarView::pictureOf(const Place &place) {
    return place.picture ? place.picture : image(place.imageName);
}

void BarView::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    const double width = frameInWindow.size.width;
    for (const Place &place : _places) {
        // Shares become window points. On a 320-wide bar at x 0, a place with left 0.25 and width
        // 0.5 gets a box from x 80, 160 wide, as high as the bar.
        const Rect box{{frameInWindow.origin.x + place.left * width, frameInWindow.origin.y},
                       {place.width * width, frameInWindow.size.height}};
        const Colour &colour =
            !place.enabled ? disabledTitle : (place.highlighted ? _tint : plainTitle);
        if (_stacksImages) {
            drawStacked(canvas, place, box, colour, alpha);
        } else {
            drawSingle(canvas, place, box, colour, alpha);
        }
    }
}

void BarView::drawSingle(Canvas &canvas, const Place &place, const Rect &box, const Colour &colour,
                         float alpha) {
    const Point centre = box.centre();
    // A picture takes the place of the title entirely, drawn at its own size around the box's
    // centre.
    if (const std::optional<Image> &picture = pictureOf(place)) {
        const Size size = picture->size();
        canvas.drawTintedImage({{centre.x - size.width / 2, centre.y - size.height / 2}, size},
                               *picture, colour, alpha);
        return;
    }
    const std::string title = truncatedText(place.title, titleSize, place.weight,
                                            std::max(0.0, box.size.width - 2 * placePadding));
    const Size extent = canvas.measureText(title, titleSize, place.weight);
    canvas.drawText({centre.x - extent.width / 2, centre.y - extent.height / 2}, title, titleSize,
                    place.weight, colour, alpha);
}

void BarView::drawStacked(Canvas &canvas, const Place &place, const Rect &box, const Colour &colour,
                          float alpha) {
    const double centre = box.centre().x;
    if (const std::optional<Image> &picture = pictureOf(place)) {
        const Size size = picture->size();
        // The picture hangs 4 points below the box's top, and the title ends 2 points above its
        // bottom, whatever their sizes.
        canvas.drawTintedImage({{centre - size.width / 2, box.top() + stackedImageTop}, size},
                               *picture, colour, alpha);
    }
    const FittedText title =
        fittedText(place.title, stackedTitleSize, stackedMinimumTitleSize, FontWeight::bold,
                   std::max(0.0, box.size.width - 2 * placePadding));
    // The title is measured at the size fittedText chose, which can be smaller than
    // stackedTitleSize.
    const Size extent = canvas.measureText(title.text, title.size, FontWeight::bold);
    canvas.drawText({centre - extent.width / 2, box.bottom() - stackedTitleBottom - extent.height},
                    title.text, title.size, FontWeight::bold, colour, alpha);
}

std::optional<std::size_t> BarView::placeAt(Point point) const {
    // The x is turned into a share of the width so it compares directly with the places' shares.
    // The first enabled place holding the point wins, and disabled places never match.
    const double share = point.x / frame().size.width;
    for (std::size_t i = 0; i < _places.size(); ++i) {
        const Place &place = _places[i];
        if (place.enabled && share >= place.left && share < place.left + place.width &&
            point.y >= 0 && point.y < frame().size.height) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<Rect> BarView::rectOfItem(const BarButtonItem &item) const {
    const Size size = frame().size;
    for (const Place &place : _places) {
        if (place.item == &item) {
            // The rect is in the bar's own coordinates (origin 0), unlike draw, which works in
            // window points.
            return Rect{{place.left * size.width, 0}, {place.width * size.width, size.height}};
        }
    }
    return std::nullopt;
}

void BarView::touchesBegan(const TouchList &touches) {
    _pressed = placeAt(touches.front()->locationInView(this));
}

void BarView::touchesEnded(const TouchList &touches) {
    const std::optional<std::size_t> place = placeAt(touches.front()->locationInView(this));
    // _pressed is cleared whether or not a tap follows, so an end without a fresh begin never
    // taps.
    const std::optional<std::size_t> pressed = std::exchange(_pressed, std::nullopt);
    // A touch that begins on place 1 and ends on place 2 taps nothing. Only the first touch of the
    // list counts.
    if (place && place == pressed && _onTap) {
        _onTap(*place);
    }
}

void BarView::touchesCancelled(const TouchList &) {
    _pressed.reset();
}

} // namespace platform::ui
