/*
 * Lays out a toolbar's items left to right on every draw, recording each item's slot, then draws
 * images and titles centred in their slots, while items with their own view are positioned as
 * subviews. setItems moves those views in and out of the view tree and drops stale slots and any
 * pressed item. Touches are matched against the slots from the last draw, and an item is tapped
 * only when the touch ends on the same enabled item it began on.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Canvas.h"

#include <utility>

namespace platform::ui {

namespace {
constexpr Colour disabledTitle{0.45f, 0.45f, 0.45f, 1};
} // namespace

Toolbar::Toolbar(const Rect &frame) : View(frame) {
    setBackgroundColour(Colour{0.1f, 0.1f, 0.1f, 1});
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    // Only views still inside this toolbar are taken out, so a view since moved elsewhere stays
    // where it is.
    for (const std::shared_ptr<BarButtonItem> &item : _items) {
        if (item->customView() && item->customView()->superview() == this) {
            item->customView()->removeFromSuperview();
        }
    }
    _items = std::move(items);
    for (const std::shared_ptr<BarButtonItem> &item : _items) {
        if (item->customView()) {
            addSubview(item->customView());
        }
    }
    // Slots and the press index point into the old list, so both go; touches find no item until
    // the next draw places them.
    _slots.clear();
    _pressed.reset();
    setNeedsDisplay();
}

void Toolbar::placeItems(const Canvas &canvas) {
    _slots.clear();
    double x = margin;
    const double barHeight = frame().size.height;
    for (const std::shared_ptr<BarButtonItem> &item : _items) {
        double width = item->width();
        // A width of zero or less means the item takes its content's width.
        if (width <= 0) {
            if (item->customView()) {
                width = item->customView()->frame().size.width;
            } else if (item->image()) {
                width = item->image()->size().width;
            } else {
                width = canvas.measureText(item->title(), titleSize, item->titleWeight()).width;
            }
        }
        _slots.push_back({{x, 0}, {width, barHeight}});
        if (const std::shared_ptr<View> &view = item->customView()) {
            const Size size = view->frame().size;
            view->setFrame({{x, (barHeight - size.height) / 2}, size});
        }
        // With margin 8 and spacing 10, items 30 and 40 wide get slots at x 8 and 48.
        x += width + spacing;
    }
}

void Toolbar::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    placeItems(canvas);
    for (std::size_t i = 0; i < _items.size(); ++i) {
        const BarButtonItem &item = *_items[i];
        // Slots are in the toolbar's coordinates; the frame's origin shifts them into the
        // window's.
        const Point centre{frameInWindow.origin.x + _slots[i].centre().x,
                           frameInWindow.origin.y + _slots[i].centre().y};
        if (item.customView()) {
            continue; // drawn as a subview
        }
        if (item.image()) {
            const Size size = item.image()->size();
            canvas.drawImage({{centre.x - size.width / 2, centre.y - size.height / 2}, size},
                             *item.image(), item.isEnabled() ? alpha : alpha * 0.4f);
        } else if (!item.title().empty()) {
            const Size extent = canvas.measureText(item.title(), titleSize, item.titleWeight());
            canvas.drawText({centre.x - extent.width / 2, centre.y - extent.height / 2},
                            item.title(), titleSize, item.titleWeight(),
                            item.isEnabled() ? _tint : disabledTitle, alpha);
        }
    }
}

std::optional<std::size_t> Toolbar::itemAt(Point point) const {
    // Slots can lag the items, so both bounds are checked; disabled items are never hit, so they
    // cannot be pressed.
    for (std::size_t i = 0; i < _slots.size() && i < _items.size(); ++i) {
        if (_slots[i].contains(point) && _items[i]->isEnabled()) {
            return i;
        }
    }
    return std::nullopt;
}

void Toolbar::touchesBegan(const TouchList &touches) {
    _pressed = itemAt(touches.front()->locationInView(this));
}

void Toolbar::touchesEnded(const TouchList &touches) {
    const std::optional<std::size_t> item = itemAt(touches.front()->locationInView(this));
    // The press is cleared whether or not the touch ends on it.
    const std::optional<std::size_t> pressed = std::exchange(_pressed, std::nullopt);
    if (item && item == pressed) {
        // The action may replace the items.
        const std::shared_ptr<BarButtonItem> tapped = _items[*item];
        // The copy above keeps the item alive through its own tap.
        tapped->tap();
    }
}

void Toolbar::touchesCancelled(const TouchList &) {
    _pressed.reset();
}

} // namespace platform::ui
