// What one reading changes on the instrument, worked out from a copy of the visualiser's state
// that already holds the reading: which needle turns where, at which full scale, the value the
// read-out shows with how many decimals, and in north mode the heading that the north display
// follows.
//
//   mode, sub-mode                reading        needle, direction         fullScale, limit
//   0 magnetometer, 0 strength    field          blue, m                   50, 50
//   0, 1 north                    field          blue, horizontal field    0, unchanged
//   0, 2 declination              field          blue, m                   0, unchanged
//   0, 2 declination              acceleration   red, S·a                  0, unchanged
//   1 magnetometer relative       field          blue, m + compensation    50, 50
//   2 acceleration, 0 magnitude   acceleration   red, S·a                  1, 1
//   2, 1 / 2 / 3 rotation z/y/x   acceleration   red, S·a in the plane     0, unchanged
//   3 acceleration relative       acceleration   red, a + compensation     1, 1
//
// S is the acceleration sign: -1 turns the red needle against gravity in the absolute modes.
#pragma once

#include "app/instrument/VisualizerMath.h"
#include "app/instrument/VisualizerState.h"

#include <cstdint>
#include <limits>
#include <optional>

struct ReadingPresentation {
    enum class Needle { none, magneticField, acceleration };

    // The value meaning "no value": the read-out shows "-.-".
    static constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

    static ReadingPresentation ofAcceleration(const VisualizerState &state, double sign);
    static ReadingPresentation ofMagneticField(const VisualizerState &state);

    // The needle that turns (none: no needle changes), with the full scale and length limit
    // set before it turns, where given.
    Needle needle = Needle::none;
    std::optional<float> fullScale;
    std::optional<float> lengthLimit;
    VisualizerMath::FloatVector direction{};
    // The read-out's value and its largest number of decimals, when it changes.
    std::optional<double> value;
    int32_t precision = 0;
    // North mode: the heading plus the tilt, which the north display follows smoothed.
    std::optional<float> heading;
};
