// The state changes of the sensor visualiser: readings, button releases and the maximum.
#include "app/instrument/VisualizerState.h"

#include <cmath>

namespace {

// A component that is not a number becomes 0.0, so a kept reading and any compensation negated
// from it hold only numbers; every other float widens to double exactly.
VisualizerState::Vector vectorOf(float x, float y, float z) {
    const auto component = [](float value) {
        return std::isnan(value) ? 0.0 : static_cast<double>(value);
    };
    return {component(x), component(y), component(z)};
}

// The zero point of a relative mode is kept as the negation of the reading taken at that moment.
VisualizerState::Vector negated(const VisualizerState::Vector &vector) {
    return {-vector[0], -vector[1], -vector[2]};
}

} // namespace

bool VisualizerState::takeAcceleration(float x, float y, float z) {
    acceleration = vectorOf(x, y, z);
    // Each reading is stored first. Only in acceleration's relative mode with the sub-mode button
    // pressed does every reading re-zero, and true tells the caller the zero point moved.
    if (mode != accelerationRelative || !subModeArea.pressed) {
        return false;
    }
    accelerationCompensation = negated(acceleration);
    return true;
}

bool VisualizerState::takeMagneticField(float x, float y, float z) {
    magneticField = vectorOf(x, y, z);
    if (mode != magnetometerRelative || !subModeArea.pressed) {
        return false;
    }
    magneticCompensation = negated(magneticField);
    return true;
}

void VisualizerState::releaseSubModeButton() {
    switch (mode) {
    case magnetometerAbsolute:
        // Cycles fieldStrength, north, declination: from north (1) the test 1 > 1 fails and it
        // becomes 2; from declination (2) it wraps to fieldStrength.
        magneticSubMode = magneticSubMode > north ? fieldStrength : magneticSubMode + 1;
        break;
    case magnetometerRelative:
        magneticCompensation = negated(magneticField);
        break;
    case accelerationAbsolute:
        // Cycles magnitude through rotationAboutX: only 3 exceeds rotationAboutY and wraps to
        // magnitude.
        accelerationSubMode =
            accelerationSubMode > rotationAboutY ? magnitude : accelerationSubMode + 1;
        break;
    case accelerationRelative:
        accelerationCompensation = negated(acceleration);
        break;
    default:
        break;
    }
}

void VisualizerState::releaseModeButton(bool showsMagneticField, bool showsAcceleration) {
    // Steps 0 to 3 and wraps after accelerationRelative; the switch then skips modes the shown
    // presentation lacks. Acceleration app (false, true): from 3 the step gives 0, which falls to
    // 2, so it alternates 2 and 3.
    mode = mode > accelerationAbsolute ? magnetometerAbsolute : mode + 1;
    switch (mode) {
    case magnetometerAbsolute:
        if (!showsMagneticField) {
            mode = showsAcceleration ? accelerationAbsolute : magnetometerAbsolute;
        }
        break;
    case magnetometerRelative:
        magneticCompensation = negated(magneticField);
        break;
    case accelerationAbsolute:
        if (!showsAcceleration) {
            // Magnetometer app (true, false): from 1 the step gives 2, which falls back to 0, so
            // it alternates 0 and 1.
            mode = magnetometerAbsolute;
        }
        break;
    case accelerationRelative:
        accelerationCompensation = negated(acceleration);
        break;
    default:
        break;
    }
}

void VisualizerState::releaseHoldButton() {
    // Toggles 0 to 1 and 1 to 0; the maximum restarts either way.
    holdMaximum = holdMaximum > 0 ? 0 : holdMaximum + 1;
    maximum = 0.0;
}

void VisualizerState::clearHold() {
    holdMaximum = 0;
    maximum = 0.0;
}

double VisualizerState::recordValue(double value) {
    // A comparison with a value that is not a number is false, so it never raises the maximum. The
    // maximum starts at 0.0, so negative values never raise it either. Held, values 3, 5, 4 show
    // 3, 5, 5.
    if (maximum < value) {
        maximum = value;
    }
    return holdMaximum == 1 ? maximum : value;
}
