// An axis-aligned rectangle in points: its top-left corner and its size.
#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/Size.h"

namespace platform::ui {

struct Rect {
    Point origin;
    Size size;

    double left() const { return origin.x; }
    double top() const { return origin.y; }
    double right() const { return origin.x + size.width; }
    double bottom() const { return origin.y + size.height; }
    Point centre() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }

    // Half-open, as pixels are: the right and bottom edges lie outside.
    bool contains(Point point) const {
        return point.x >= left() && point.x < right() && point.y >= top() && point.y < bottom();
    }

    friend bool operator==(const Rect &, const Rect &) = default;
};

} // namespace platform::ui
