// The sensor visualiser's angles and read-out text, in the precisions the instrument shows.
#include "app/instrument/VisualizerMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

namespace {

constexpr float piFloat = std::numbers::pi_v<float>;
constexpr double pi = std::numbers::pi;
// The share of the old heading that the smoothing keeps: the double 0x3FECCCCCCC000000, a
// little below 0.9 (nine tenths rounded to 28 bits of mantissa).
constexpr double keptShare = 0x1.cccccccp-1;

// The angle of the point (x, y) seen from the origin, in radians, from −π/2 to 3π/2: the arc
// tangent of y ÷ x (the quotient in T, the arc tangent in double precision), a half turn on for
// x < 0, and ±π/2 on the y axis.
template <class T> float planeAngle(T x, T y) {
    if (x == 0) {
        return y < 0 ? -piFloat / 2 : piFloat / 2;
    }
    float angle = static_cast<float>(std::atan(static_cast<double>(y / x)));
    if (x < 0) {
        angle += piFloat;
    }
    return angle;
}

float dot(const VisualizerMath::FloatVector &a, const VisualizerMath::FloatVector &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The vector divided by its length, or unchanged when its length is 0.
VisualizerMath::FloatVector unitOrUnchanged(const VisualizerMath::FloatVector &vector) {
    const float length = std::sqrt(dot(vector, vector));
    if (!(length > 0)) {
        return vector;
    }
    return {vector[0] / length, vector[1] / length, vector[2] / length};
}

// The vector divided by its length; a zero vector gives components that are not numbers.
VisualizerMath::FloatVector unit(const VisualizerMath::FloatVector &vector) {
    const float length = std::sqrt(dot(vector, vector));
    return {vector[0] / length, vector[1] / length, vector[2] / length};
}

// Rounding can put a cosine of two unit vectors just outside [−1, 1]; its arc cosine would not be
// a number. A cosine that is not a number stays one.
double clampedCosine(float cosine) {
    return std::isnan(cosine) ? static_cast<double>(cosine) : std::clamp(cosine, -1.0f, 1.0f);
}

// Radians to degrees the instrument's way: × 360 ÷ π × 0.5, in double precision.
double degrees(double radians) {
    return radians * 360.0 / pi * 0.5;
}

float wholeTurnRemainder(float angle) {
    return angle - std::trunc(angle / 360.0f) * 360.0f;
}

} // namespace

float VisualizerMath::computeHeadingAngle(const FloatVector &g, const FloatVector &h) {
    FloatVector projection;
    float sign;
    float side;
    if (g[2] * g[2] < g[0] * g[0] + g[1] * g[1]) {
        // Upright: the heading is taken in the plane of the device's x and y axes.
        const float turn = planeAngle(g[0], g[1]);
        const float cosine = static_cast<float>(std::cos(static_cast<double>(turn)));
        const float sine = static_cast<float>(std::sin(static_cast<double>(turn)));
        const float along = cosine * h[0] + sine * h[1];
        projection = {along * cosine, along * sine, h[2]};
        sign = h[2] > 0 ? -1.0f : 1.0f;
        side = cosine * h[1] - sine * h[0];
    } else {
        // Flat: in the plane of its x and z axes.
        const float turn = planeAngle(g[0], g[2]);
        const float cosine = static_cast<float>(std::cos(static_cast<double>(turn)));
        const float sine = static_cast<float>(std::sin(static_cast<double>(turn)));
        const float along = cosine * h[0] + sine * h[2];
        projection = {along * cosine, h[1], along * sine};
        sign = h[1] > 0 ? 1.0f : -1.0f;
        side = cosine * h[2] - sine * h[0];
    }
    const FloatVector pointing =
        unitOrUnchanged({sign * projection[0], sign * projection[1], sign * projection[2]});
    const float cosine = dot(unitOrUnchanged(h), pointing);
    float angle;
    if (cosine <= -1.0f) {
        angle = piFloat;
    } else if (cosine >= 1.0f) {
        angle = 0.0f;
    } else {
        angle = static_cast<float>(std::acos(static_cast<double>(cosine)));
    }
    const float turned = (side > 0 ? -1.0f : 1.0f) * angle * 360.0f;
    float heading = static_cast<float>(static_cast<double>(turned) / pi * 0.5);
    if (heading < 0) {
        heading += 360.0f;
    }
    return heading;
}

float VisualizerMath::tilt(const DoubleVector &acceleration) {
    const double x = acceleration[0];
    const double y = acceleration[1];
    const double z = acceleration[2];
    if (!(z * z < x * x + y * y)) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(planeAngle(x, y) * 180.0f) / pi + 90.0);
}

float VisualizerMath::smoothHeading(float smoothed, float heading) {
    if (std::isnan(heading)) {
        return smoothed;
    }
    float fresh = wholeTurnRemainder(heading);
    const float old = wholeTurnRemainder(smoothed);
    if (fresh - old > 180.0f) {
        fresh -= 360.0f;
    } else if (fresh - old < -180.0f) {
        fresh += 360.0f;
    }
    return static_cast<float>(static_cast<double>(old) * keptShare +
                              static_cast<double>(fresh * 0.1f));
}

float VisualizerMath::rotationAngle(float cosine, double signComponent) {
    const double side = signComponent < 0 ? 1.0 : -1.0;
    return static_cast<float>(side * degrees(std::acos(clampedCosine(cosine))));
}

float VisualizerMath::declination(const FloatVector &acceleration, const FloatVector &field) {
    const float cosine = dot(unit(field), unit(acceleration));
    const float angle = static_cast<float>(degrees(std::acos(clampedCosine(cosine))));
    return angle <= 90.0f ? 90.0f - angle : angle - 90.0f;
}

std::string VisualizerMath::indicatorText(double shown, int32_t precision) {
    if (std::isnan(shown)) {
        return "-.-";
    }
    int decimals = 0;
    if (std::fabs(shown) < 10 && precision >= 2) {
        decimals = 2;
    } else if (std::fabs(shown) < 100 && precision >= 1) {
        decimals = 1;
    }
    // Room for the longest double in fixed notation (309 digits), its sign and decimals.
    char text[330];
    const auto result =
        std::to_chars(text, text + sizeof text, shown, std::chars_format::fixed, decimals);
    std::string_view written(text, result.ptr);
    // A small negative value rounds to zero, which has no sign on a read-out: "0.0", not "-0.0".
    if (written.starts_with('-') && written.find_first_not_of("0.", 1) == std::string_view::npos) {
        written.remove_prefix(1);
    }
    return std::string(written);
}

VisualizerMath::FloatVector VisualizerMath::cross(const FloatVector &a, const FloatVector &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double VisualizerMath::length(const FloatVector &vector) {
    return std::sqrt(static_cast<double>(dot(vector, vector)));
}
