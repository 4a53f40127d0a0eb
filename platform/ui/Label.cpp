/*
 * Lays out and draws a Label's text. lines() decides which lines the text takes within a width,
 * sizeThatFits() measures each of those lines, keeping the widest width and adding up the heights,
 * and draw() centres the block of lines vertically in the frame, shortens each line to the frame's
 * width and places it by the alignment.
 */
#include "platform/ui/Label.h"

#include "platform/ui/TextMetrics.h"

#include <algorithm>

namespace platform::ui {

std::vector<std::string> Label::lines(double width) const {
    // With one line the text is returned whole, without wrapping at spaces or line breaks.
    if (_numberOfLines == 1) {
        return {_text};
    }
    std::vector<std::string> lines = wrapText(_text, _fontSize, _fontWeight, width);
    // A count above one caps the wrapped lines. With 2 and five wrapped lines, only the first two
    // stay. A count of 0, or a negative one, keeps every line.
    if (_numberOfLines > 1 && lines.size() > static_cast<std::size_t>(_numberOfLines)) {
        lines.resize(static_cast<std::size_t>(_numberOfLines));
    }
    return lines;
}

Size Label::sizeThatFits(Size size) const {
    Size fits{0, 0};
    for (const std::string &line : lines(size.width)) {
        const Size extent = measureText(line, _fontSize, _fontWeight);
        fits.width = std::max(fits.width, extent.width);
        fits.height += extent.height;
    }
    return fits;
}

void Label::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    if (_text.empty()) {
        return;
    }
    const std::vector<std::string> shown = lines(frameInWindow.size.width);
    // The height of an empty string serves as every line's height, so lines are spaced evenly
    // whatever characters they hold.
    const double lineHeight = canvas.measureText("", _fontSize, _fontWeight).height;
    // This centres the whole block. A 44-high frame with two 20-high lines starts its first line
    // at origin.y + 2.
    double y = frameInWindow.origin.y +
               (frameInWindow.size.height - lineHeight * static_cast<double>(shown.size())) / 2;
    for (const std::string &whole : shown) {
        // A line that does not fit ends in an ellipsis; a label not yet sized shows it whole.
        const std::string line =
            frameInWindow.size.width > 0
                ? truncatedText(whole, _fontSize, _fontWeight, frameInWindow.size.width)
                : whole;
        const Size extent = canvas.measureText(line, _fontSize, _fontWeight);
        double x = frameInWindow.origin.x;
        // The width left over after the line: centre shifts the line by half of it, right by all
        // of it, and left keeps the frame's origin.
        const double spare = frameInWindow.size.width - extent.width;
        if (_alignment == Alignment::centre) {
            x += spare / 2;
        } else if (_alignment == Alignment::right) {
            x += spare;
        }
        canvas.drawText({x, y}, line, _fontSize, _fontWeight, _textColour, alpha);
        y += lineHeight;
    }
}

} // namespace platform::ui
