// From a reading to what the instrument shows, by mode and sub-mode.
#include "app/instrument/ReadingPresentation.h"

#include <cmath>

namespace {

using FloatVector = VisualizerMath::FloatVector;
using Vector = VisualizerState::Vector;

// Narrows the first three components to float, one by one.
FloatVector asFloats(const Vector &vector) {
    return {static_cast<float>(vector[0]), static_cast<float>(vector[1]),
            static_cast<float>(vector[2])};
}

// The vector times the sign, each product in double precision.
FloatVector timesSign(const Vector &vector, double sign) {
    return asFloats({sign * vector[0], sign * vector[1], sign * vector[2]});
}

// The reading plus its compensation, per component in double precision.
FloatVector compensated(const Vector &reading, const Vector &compensation) {
    return asFloats(
        {reading[0] + compensation[0], reading[1] + compensation[1], reading[2] + compensation[2]});
}

// The needle's length follows the magnitude up to the full scale.
void scaled(ReadingPresentation &presentation, float fullScale) {
    presentation.fullScale = fullScale;
    presentation.lengthLimit = fullScale;
}

// Value and decimals are always set together, so the read-out never pairs a new value with an old
// precision.
void shows(ReadingPresentation &presentation, double value, int32_t precision) {
    presentation.value = value;
    presentation.precision = precision;
}

// A rotation sub-mode: the red needle along the acceleration projected on a plane, and the angle
// between the projection and the plane's reference axis (cosine `along` ÷ n) as the value.
void rotation(ReadingPresentation &presentation, const FloatVector &projected, float along,
              double signComponent) {
    // A full scale of 0 stops the needle's length from following the magnitude; the length limit
    // is left unchanged.
    presentation.fullScale = 0.0f;
    presentation.direction = projected;
    const float n = std::sqrt(projected[0] * projected[0] + projected[1] * projected[1] +
                              projected[2] * projected[2]);
    // For a = (0.6, 0.8, 0) about z, n is 1 and the argument is -0.8, whatever the sign. The sign
    // component comes unsigned from the double reading, and the value shows one decimal.
    shows(presentation, VisualizerMath::rotationAngle(-along / n, signComponent), 1);
}

} // namespace

// Modes not named below return the default: no needle, no value, so nothing on the instrument
// changes.
ReadingPresentation ReadingPresentation::ofAcceleration(const VisualizerState &state, double sign) {
    ReadingPresentation presentation;
    const Vector &a = state.acceleration;
    switch (state.mode) {
    // Only declination moves the red needle here; the value is left unset, so the read-out keeps
    // what the field reading gives.
    case VisualizerState::magnetometerAbsolute:
        if (state.magneticSubMode == VisualizerState::declination) {
            presentation.needle = Needle::acceleration;
            presentation.fullScale = 0.0f;
            presentation.direction = timesSign(a, sign);
        }
        break;
    case VisualizerState::accelerationAbsolute: {
        // The float copy feeds the projections, while the sign components are taken from the
        // double reading.
        const FloatVector f = asFloats(a);
        switch (state.accelerationSubMode) {
        case VisualizerState::magnitude:
            presentation.needle = Needle::acceleration;
            // The magnitude is taken in double precision from the unsigned reading: a = (0, 0, -1)
            // shows 1.00.
            shows(presentation, std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), 2);
            // Full scale and limit are both 1, so the needle reaches full length at 1 and stays
            // there above it.
            scaled(presentation, 1.0f);
            presentation.direction = timesSign(a, sign);
            break;
        // Each rotation zeroes the component along its axis. About z it compares y and signs by x,
        // about y it compares z and signs by x, and about x it compares z and signs by y.
        case VisualizerState::rotationAboutZ:
            presentation.needle = Needle::acceleration;
            rotation(presentation, timesSign({f[0], f[1], 0.0}, sign), f[1], a[0]);
            break;
        case VisualizerState::rotationAboutY:
            presentation.needle = Needle::acceleration;
            rotation(presentation, timesSign({f[0], 0.0, f[2]}, sign), f[2], a[0]);
            break;
        case VisualizerState::rotationAboutX:
            presentation.needle = Needle::acceleration;
            rotation(presentation, timesSign({0.0, f[1], f[2]}, sign), f[2], a[1]);
            break;
        default:
            // Other sub-modes show "-.-" and leave the needle alone.
            shows(presentation, noValue, 0);
            break;
        }
        break;
    }
    case VisualizerState::accelerationRelative: {
        presentation.needle = Needle::acceleration;
        scaled(presentation, 1.0f);
        presentation.direction = compensated(a, state.accelerationCompensation);
        // The direction is set first because the value is its length, shown with two decimals.
        shows(presentation, VisualizerMath::length(presentation.direction), 2);
        break;
    }
    default:
        break;
    }
    return presentation;
}

// The relative mode returns early. Every mode other than absolute leaves the presentation at its
// defaults.
ReadingPresentation ReadingPresentation::ofMagneticField(const VisualizerState &state) {
    ReadingPresentation presentation;
    const FloatVector m = asFloats(state.magneticField);
    if (state.mode == VisualizerState::magnetometerRelative) {
        presentation.needle = Needle::magneticField;
        // With full scale and limit both 50, a field of 25 draws a half-length needle.
        scaled(presentation, 50.0f);
        presentation.direction = compensated(state.magneticField, state.magneticCompensation);
        shows(presentation, VisualizerMath::length(presentation.direction), 1);
        return presentation;
    }
    if (state.mode != VisualizerState::magnetometerAbsolute) {
        return presentation;
    }
    switch (state.magneticSubMode) {
    case VisualizerState::fieldStrength:
        presentation.needle = Needle::magneticField;
        scaled(presentation, 50.0f);
        shows(presentation, VisualizerMath::length(m), 0);
        presentation.direction = m;
        break;
    case VisualizerState::north: {
        presentation.needle = Needle::magneticField;
        presentation.fullScale = 0.0f;
        const FloatVector g = asFloats(state.acceleration);
        // The field's part perpendicular to gravity, scaled by |g|².
        const FloatVector horizontal = VisualizerMath::cross(g, VisualizerMath::cross(m, g));
        presentation.direction = horizontal;
        // The angle comes from gravity and the horizontal field; the heading adds the tilt taken
        // from the double reading.
        const float angle = VisualizerMath::computeHeadingAngle(g, horizontal);
        presentation.heading = angle + VisualizerMath::tilt(state.acceleration);
        // The read-out shows the heading without the tilt and unsmoothed.
        shows(presentation, angle, 0);
        break;
    }
    case VisualizerState::declination:
        presentation.needle = Needle::magneticField;
        presentation.fullScale = 0.0f;
        // Declination is worked out from gravity and the field, with no decimals.
        shows(presentation, VisualizerMath::declination(asFloats(state.acceleration), m), 0);
        presentation.direction = m;
        break;
    default:
        break;
    }
    return presentation;
}
