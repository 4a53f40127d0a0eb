// A two-dimensional affine transform of points: x' = a x + c y + tx, y' = b x + d y + ty. A
// view's transform turns and moves what it draws about the centre of its frame; the views use
// quarter turns and translations, which keep rectangles axis-aligned.
#pragma once

#include "platform/ui/Rect.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

struct Transform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static Transform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // Clockwise on the screen (y grows downwards) for a positive angle. Sines and cosines that
    // are zero or one but for rounding are taken as such, so quarter turns stay exact.
    static Transform rotation(double angle) {
        auto exact = [](double value) {
            const double rounded = std::round(value);
            return std::abs(value - rounded) < 1e-12 ? rounded : value;
        };
        const double cosine = exact(std::cos(angle));
        const double sine = exact(std::sin(angle));
        return {cosine, sine, -sine, cosine, 0, 0};
    }

    bool isIdentity() const { return *this == Transform{}; }

    // This transform, then next.
    Transform then(const Transform &next) const {
        return {next.a * a + next.c * b,
                next.b * a + next.d * b,
                next.a * c + next.c * d,
                next.b * c + next.d * d,
                next.a * tx + next.c * ty + next.tx,
                next.b * tx + next.d * ty + next.ty};
    }

    // Undoes the transform; it must not flatten the plane.
    Transform inverted() const {
        const double determinant = a * d - b * c;
        return {d / determinant,
                -b / determinant,
                -c / determinant,
                a / determinant,
                (c * ty - d * tx) / determinant,
                (b * tx - a * ty) / determinant};
    }

    Point apply(Point point) const {
        return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
    }

    // The smallest axis-aligned rectangle that holds the transformed rectangle.
    Rect boundingBox(const Rect &rect) const {
        const Point corners[] = {apply(rect.origin), apply({rect.right(), rect.top()}),
                                 apply({rect.left(), rect.bottom()}),
                                 apply({rect.right(), rect.bottom()})};
        Point low = corners[0];
        Point high = corners[0];
        for (const Point &corner : corners) {
            low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
            high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
        }
        return {low, {high.x - low.x, high.y - low.y}};
    }

    // transform applied about centre instead of the origin.
    static Transform about(Point centre, const Transform &transform) {
        return translation(-centre.x, -centre.y)
            .then(transform)
            .then(translation(centre.x, centre.y));
    }

    friend bool operator==(const Transform &, const Transform &) = default;
};

} // namespace platform::ui
