/*
 * Keeps a title and an image for each state mask and runs caller actions for touch events. state()
 * combines the enabled, highlighted and selected flags into one mask, and currentTitle and
 * currentImage look that exact mask up, falling back to normal. The touch handlers turn the
 * highlight on and off and call sendActions, which runs every target whose event mask includes the
 * event. A disabled button ignores touches and sends nothing.
 */
#include "platform/ui/Button.h"

namespace platform::ui {

void Button::setImage(std::optional<Image> image, unsigned state) {
    if (image) {
        _images.insert_or_assign(state, std::move(*image));
    } else {
        _images.erase(state);
    }
    setNeedsDisplay();
}

// Enabled, highlighted and selected gives 1 | 4 = 5, and disabled and selected gives 2 | 4 = 6.
// Lookups match the whole mask, so a title set only for selected (4) is not shown at 5; the normal
// title shows instead.
unsigned Button::state() const {
    return (_enabled ? 0u : disabled) | (_highlighted ? highlighted : 0u) |
           (_selected ? selected : 0u);
}

const std::string &Button::currentTitle() const {
    // A function-level static, so the returned reference stays valid after the call.
    static const std::string none;
    auto found = _titles.find(state());
    if (found == _titles.end()) {
        found = _titles.find(normal);
    }
    return found != _titles.end() ? found->second : none;
}

const Image *Button::currentImage() const {
    auto found = _images.find(state());
    if (found == _images.end()) {
        found = _images.find(normal);
    }
    // The pointer stays valid only until the image for that state is replaced or removed.
    return found != _images.end() ? &found->second : nullptr;
}

void Button::addTarget(std::function<void(Button &)> action, unsigned events) {
    _targets.push_back({std::move(action), events});
}

void Button::sendActions(Event event) {
    if (!_enabled) {
        return;
    }
    // A copy: an action may add targets.
    const std::vector<Target> targets = _targets;
    for (const Target &target : targets) {
        // A target added with touchDown | touchUpInside (65) runs for both events.
        if ((target.events & event) != 0) {
            target.action(*this);
        }
    }
}

void Button::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    // A disabled button draws at 40% opacity, and a highlighted title at half of that again.
    const float shownAlpha = _enabled ? alpha : alpha * 0.4f;
    if (const Image *image = currentImage()) {
        // At its own size, centred.
        const Size size = image->size();
        const Point centre = frameInWindow.centre();
        canvas.drawImage({{centre.x - size.width / 2, centre.y - size.height / 2}, size}, *image,
                         shownAlpha);
    }
    if (const std::string &title = currentTitle(); !title.empty()) {
        constexpr float titleSize = 15;
        const Size extent = canvas.measureText(title, titleSize, FontWeight::bold);
        const Point centre = frameInWindow.centre();
        canvas.drawText({centre.x - extent.width / 2, centre.y - extent.height / 2}, title,
                        titleSize, FontWeight::bold, _titleColour,
                        _highlighted ? shownAlpha * 0.5f : shownAlpha);
    }
}

bool Button::isNear(const Touch &touch) const {
    const Point point = touch.locationInView(this);
    const Rect bounds = this->bounds();
    // The slack applies on every side, with the right and bottom edges left open: on a 100 by 44
    // button, x from -20 up to but not including 120 counts as near.
    return point.x >= bounds.left() - touchSlack && point.x < bounds.right() + touchSlack &&
           point.y >= bounds.top() - touchSlack && point.y < bounds.bottom() + touchSlack;
}

void Button::touchesBegan(const TouchList &) {
    if (!_enabled) {
        return;
    }
    setDrawn(_highlighted, true);
    sendActions(touchDown);
}

void Button::touchesMoved(const TouchList &touches) {
    if (_enabled) {
        // The highlight follows the finger, so dragging out past the slack turns it off and
        // dragging back turns it on.
        setDrawn(_highlighted, isNear(*touches.front()));
    }
}

void Button::touchesEnded(const TouchList &touches) {
    if (!_enabled) {
        return;
    }
    // The highlight is cleared before the actions run, so they see the button unhighlighted.
    setDrawn(_highlighted, false);
    sendActions(isNear(*touches.front()) ? touchUpInside : touchUpOutside);
}

void Button::touchesCancelled(const TouchList &) {
    if (_enabled) {
        setDrawn(_highlighted, false);
        sendActions(touchCancel);
    }
}

} // namespace platform::ui
