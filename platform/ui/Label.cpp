#include "platform/ui/Label.h"

namespace platform::ui {

void Label::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    if (_text.empty()) {
        return;
    }
    const Size extent = canvas.measureText(_text, _fontSize, _fontWeight);
    Point origin = frameInWindow.origin;
    const double spare = frameInWindow.size.width - extent.width;
    if (_alignment == Alignment::centre) {
        origin.x += spare / 2;
    } else if (_alignment == Alignment::right) {
        origin.x += spare;
    }
    origin.y += (frameInWindow.size.height - extent.height) / 2;
    canvas.drawText(origin, _text, _fontSize, _fontWeight, _textColour, alpha);
}

} // namespace platform::ui
