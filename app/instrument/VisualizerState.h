// What the sensor visualiser's threads share: the modes, the hold switch and running maximum, the
// last readings, the compensation vectors of the relative modes and the three button areas.
// Readings of the accelerometer arrive on the sensor queue, everything else on the main thread;
// the visualiser keeps one instance under one small mutex and works on copies, so that nothing
// is called out while the mutex is held. The operations here are the state changes of readings,
// button releases and the read-out's maximum, free of any scene or store.
#pragma once

#include "vorlund/framework/opengl/MButtonHandler.h"

#include <array>
#include <cstdint>

struct VisualizerState {
    using Vector = std::array<double, 3>;

    // mode
    static constexpr int32_t magnetometerAbsolute = 0;
    static constexpr int32_t magnetometerRelative = 1;
    static constexpr int32_t accelerationAbsolute = 2;
    static constexpr int32_t accelerationRelative = 3;
    // magneticSubMode
    static constexpr int32_t fieldStrength = 0;
    static constexpr int32_t north = 1;
    static constexpr int32_t declination = 2;
    // accelerationSubMode
    static constexpr int32_t magnitude = 0;
    static constexpr int32_t rotationAboutZ = 1;
    static constexpr int32_t rotationAboutY = 2;
    static constexpr int32_t rotationAboutX = 3;

    // Keeps the reading (a component that is not a number counts as 0). In the relative mode of
    // its kind, while the sub-mode button is held, the reading also becomes the new zero point;
    // returns whether it did.
    bool takeAcceleration(float x, float y, float z);
    bool takeMagneticField(float x, float y, float z);

    // The actions of a released button (the touch ended inside it).
    // Sub-mode button: the next sub-mode of an absolute mode, a new zero point in a relative one.
    void releaseSubModeButton();
    // Mode button: the next mode that a shown presentation offers; entering a relative mode
    // takes the present reading as its zero point.
    void releaseModeButton(bool showsMagneticField, bool showsAcceleration);
    // Hold button: toggles the hold and restarts the maximum.
    void releaseHoldButton();
    // A mode or sub-mode change ends the hold and restarts the maximum.
    void clearHold();

    // Raises the maximum to the value (a value that is not a number never does) and returns what
    // the read-out shows: the maximum while held, else the value.
    double recordValue(double value);

    int32_t mode = magnetometerAbsolute;
    int32_t accelerationSubMode = magnitude;
    int32_t magneticSubMode = fieldStrength;
    int32_t holdMaximum = 0;
    double maximum = 0.0;
    Vector acceleration{};
    Vector magneticField{};
    Vector magneticCompensation{};
    Vector accelerationCompensation{};
    vorlund::opengl::MButtonHandler subModeArea;
    vorlund::opengl::MButtonHandler modeArea;
    vorlund::opengl::MButtonHandler holdArea;
};
