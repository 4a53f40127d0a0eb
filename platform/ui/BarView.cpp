#include "platform/ui/BarView.h"

#include <utility>

namespace platform::ui {

namespace {
constexpr float titleSize = 15;
constexpr Colour plainTitle{0.85f, 0.85f, 0.85f, 1};
constexpr Colour disabledTitle{0.45f, 0.45f, 0.45f, 1};
} // namespace

BarView::BarView(const Rect &frame) : View(frame) {
    setBackgroundColour(Colour{0.1f, 0.1f, 0.1f, 1});
}

void BarView::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    const double width = frameInWindow.size.width;
    for (const Place &place : _places) {
        const Size extent = canvas.measureText(place.title, titleSize, place.weight);
        const Point origin{
            frameInWindow.origin.x + (place.left + place.width / 2) * width - extent.width / 2,
            frameInWindow.origin.y + (frameInWindow.size.height - extent.height) / 2};
        const Colour &colour =
            !place.enabled ? disabledTitle : (place.highlighted ? _tint : plainTitle);
        canvas.drawText(origin, place.title, titleSize, place.weight, colour, alpha);
    }
}

std::optional<std::size_t> BarView::placeAt(Point point) const {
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
    const std::optional<std::size_t> pressed = std::exchange(_pressed, std::nullopt);
    if (place && place == pressed && _onTap) {
        _onTap(*place);
    }
}

void BarView::touchesCancelled(const TouchList &) {
    _pressed.reset();
}

} // namespace platform::ui
