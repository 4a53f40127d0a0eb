// A position in points: x to the right, y downwards, in some view's coordinates.
#pragma once

namespace platform::ui {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point &, const Point &) = default;
};

} // namespace platform::ui
