#include "platform/ui/Switch.h"

namespace platform::ui {

void Switch::touchesEnded(const TouchList &touches) {
    if (!bounds().contains(touches.front()->locationInView(this))) {
        return;
    }
    _on = !_on;
    setNeedsDisplay();
    if (_onChange) {
        const std::function<void(bool)> handler = _onChange;
        handler(_on);
    }
}

void Switch::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    // The track, green when on, and the knob at the end the switch is turned to.
    const Rect &f = frameInWindow;
    canvas.fillRect(f, _on ? Colour{0.3f, 0.85f, 0.39f, 1} : Colour{0.88f, 0.88f, 0.9f, 1}, alpha);
    const double knob = f.size.height - 4;
    canvas.fillRect({{_on ? f.right() - 2 - knob : f.left() + 2, f.top() + 2}, {knob, knob}},
                    Colour{1, 1, 1, 1}, alpha);
}

} // namespace platform::ui
