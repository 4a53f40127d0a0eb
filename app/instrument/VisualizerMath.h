// The numbers behind the sensor visualiser's read-out and north display: the heading of the
// horizontal field, the tilt of an upright device, the smoothing of the north display, the
// rotation and declination angles, and the read-out's text.
//
// The precisions are part of the result: the instrument computes in single precision and takes
// arc cosines, arc tangents and conversions to degrees in double precision, as each function
// says. Vectors are x, y, z in the device frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class VisualizerMath {
public:
    using FloatVector = std::array<float, 3>;
    using DoubleVector = std::array<double, 3>;

    // The angle in degrees, in [0, 360), between the horizontal part h of the field and the
    // direction in which the device points: out of its back when it stands upright, out of its
    // top edge when it lies flat (g is gravity as the accelerometer reads it). A zero h gives 90.
    static float computeHeadingAngle(const FloatVector &g, const FloatVector &h);

    // How far an upright device is turned about its back's axis, in degrees (0 when it lies
    // flat), added to the heading before smoothing.
    static float tilt(const DoubleVector &acceleration);

    // The smoothed heading after one more heading: both are taken modulo whole turns, the new one
    // is moved by a turn to lie within half a turn of the old, and nine tenths of the old are
    // kept. A heading that is not a number leaves the smoothed one as it is.
    static float smoothHeading(float smoothed, float heading);

    // The angle in degrees whose cosine is given (clamped to [-1, 1]), positive when the sign
    // component is below 0 and negative otherwise. A cosine that is not a number (a zero
    // projection) gives a value that is not a number.
    static float rotationAngle(float cosine, double signComponent);

    // The angle in degrees between the field and the plane perpendicular to gravity (the cosine
    // clamped to [-1, 1]); not a number when either vector is zero.
    static float declination(const FloatVector &acceleration, const FloatVector &field);

    // The read-out's text for the value it shows: at most `precision` decimals (2 only below 10,
    // 1 only below 100), "-.-" for a value that is not a number, and no minus sign on a value
    // that rounds to zero. Independent of the locale: the
    // read-out's font holds digits, the point and the minus sign only.
    static std::string indicatorText(double shown, int32_t precision);

    // a × b, in single precision.
    static FloatVector cross(const FloatVector &a, const FloatVector &b);
    // The length √(x² + y² + z²): the sum of squares in single precision, the root in double.
    static double length(const FloatVector &vector);
};
