// The instrument: the widget that turns magnetometer and accelerometer readings into the scene
// objects of the displayed instrument (two needles, the digital read-out, head-up displays, unit
// and hold icons, a transient hint) and touches on its three buttons into mode changes.
//
// Each application builds one over the main viewport of its window. Its build puts one reading
// object under each sensor input (which starts the sensors), reads the two skins unless they are
// loaded, makes the needle viewport and both pointer widgets, and registers for touches, two
// animation controllers and, last of all, both readings, so that no reading meets a half-built
// widget. Teardown comes with the window's removal: the pointer widgets go first, each running
// this widget's destroy, then this widget is deleted.
//
// Threads: accelerometer readings arrive on the sensor queue; field readings, touches, mode
// changes and the frame loop run on the main thread. What they share (modes, hold, maximum,
// readings, compensations, button areas) is one VisualizerState under one small mutex, held only
// to copy or change it and never while calling out, so it adds no lock-order edge. Scene objects
// are written in place under their tree-mirror node locks, one at a time.
#pragma once

#include "app/instrument/ReadingPresentation.h"
#include "app/instrument/VisualizerState.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/GLColorAnimationController.h"
#include "vorlund/framework/opengl/GLRotateAnimationController.h"
#include "vorlund/framework/opengl/MMultiTouchInputListener.h"
#include "vorlund/framework/sensor/SensorUpdateListener.h"
#include "vorlund/framework/widgets/MWidget.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

#include <functional>
#include <mutex>
#include <utility>

class TessivoPointerWidget;

namespace vorlund {
class MetaObjectStore;
namespace opengl {
class GLComponent;
class OpenGLDevice;
} // namespace opengl
namespace preferences {
class PreferencesDevice;
}
} // namespace vorlund

class TessivoSensorVisualizerWidget : public vorlund::MWidget,
                                      public vorlund::sensor::SensorUpdateListener,
                                      public vorlund::opengl::MMultiTouchInputListener {
public:
    // The magnetometer application asks for (true, false), the acceleration application for
    // (false, true). Throws MWidget's "not found" for a viewport outside any window.
    TessivoSensorVisualizerWidget(
        const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
        const vorlund::opengl::GLViewport &viewport, bool showsMagneticField,
        bool showsAcceleration);
    ~TessivoSensorVisualizerWidget() override;

    // Main thread. Throws "couldn't locate digital indicator in template" and the head-up
    // displays' exceptions when the skins lack those objects, and the store's and the XML
    // reader's errors.
    void build() override;
    // Unregisters touches, controllers and readings and removes the reading objects (which stops
    // sensors left without one). Any number of times.
    void destroy() override;

    // A reading of either subscribed object, on the thread that delivers it.
    void sensorUpdated(vorlund::sensor::SensorDevice *device, vorlund::MetaObject *current,
                       vorlund::MetaObject *previous) override;
    // Touches of the window (16 began, 32 moved, 64 ended), on the main thread.
    void multiTouchEvent(const vorlund::MetaObject &window,
                         const vorlund::MSimpleVector<vorlund::opengl::MPosInput> &touches,
                         const int32_t &eventType, const int32_t &touchCount) override;

    // Raises the maximum and writes the read-out: the value, or the maximum while held.
    void formatIndicatorValue(double value, int32_t precision);
    // Shows the mode's (or sub-mode's) hint, fades the needles, ends the hold and keeps the
    // mode (sub-modes) in the preferences.
    void applyMode();
    void applySubMode();
    // Shows the text in the hint group for 2 s, then fades it out over 0.8 s. Any thread.
    void showHint(const vorlund::MStringCRef &text);
    // The clock hints count their 2 s from: the framework clock unless set. A test drives it to
    // step a frame at the very moment a hint is shown. Set before readings arrive.
    void setHintClock(std::function<vorlund::MDateTime()> clock) { _hintClock = std::move(clock); }
    // Sets the head-up displays, the unit icon and the hold icon from the modes. Throws "couldn't
    // locate z hud in template" (xy, north) for a missing head-up display.
    void updateHeadUpDisplays();

    // The viewport's position in its window: its own plus that of each enclosing viewport.
    static std::pair<float, float> absolutePosition(vorlund::MetaObjectStore &store,
                                                    const vorlund::opengl::GLViewport &viewport);

    // A copy of the shared state.
    VisualizerState getState() const;
    float getSmoothedHeading() const { return _smoothedHeading; }
    TessivoPointerWidget *getMagneticPointer() const { return _magneticPointer; }
    TessivoPointerWidget *getAccelerationPointer() const { return _accelerationPointer; }
    bool showsMagneticField() const { return _showsMagneticField; }
    bool showsAcceleration() const { return _showsAcceleration; }
    const vorlund::Reference &getAccelerometerReading() const { return _accelerometerReading; }
    const vorlund::Reference &getMagneticFieldReading() const { return _magneticFieldReading; }
    const vorlund::opengl::GLRotateAnimationController &getHeadingController() const {
        return _headingController;
    }
    const vorlund::opengl::GLColorAnimationController &getHintController() const {
        return _hintController;
    }

private:
    // Puts a reading of the class under the first input of the input class, when there is one;
    // returns its Reference (the empty Reference when there is no input).
    template <class Reading> vorlund::Reference putReading(const vorlund::Reference &inputClass);
    void ensureSkins();
    void readSkinUnlessLoaded(const vorlund::Reference &marker, const wchar_t *file,
                              const vorlund::Reference &parent);
    vorlund::opengl::GLViewport buildNeedleViewport();
    TessivoPointerWidget *buildPointer(const vorlund::opengl::GLViewport &needleViewport,
                                       int64_t color);
    void readModes();
    void registerReadings();

    // Turns the presentation's needle, writes its value and, in north mode, moves the north
    // display towards the smoothed heading.
    void present(const ReadingPresentation &presentation, float duration);
    TessivoPointerWidget *pointerOf(ReadingPresentation::Needle needle) const;

    // Runs the change on a live scene component under its node's lock; false when the tree
    // holds no such component.
    bool changeComponent(const vorlund::Reference &component,
                         const std::function<void(vorlund::opengl::GLComponent &)> &change);
    void setHighlight(const vorlund::Reference &highlight, int64_t color);
    vorlund::MStringCRef localized(const wchar_t *key) const;

    // The shared state, under _stateMutex.
    mutable std::mutex _stateMutex;
    VisualizerState _state;

    // Main thread only (field readings).
    float _smoothedHeading = 0.0f;
    // Set by build before any reading is delivered; not owned (each deletes itself with the
    // needle viewport).
    TessivoPointerWidget *_magneticPointer = nullptr;
    TessivoPointerWidget *_accelerationPointer = nullptr;
    vorlund::MetaStoreStruct::NodeHandle _indicatorNode;
    vorlund::opengl::GLRotateAnimationController _headingController;
    vorlund::opengl::GLColorAnimationController _hintController;
    std::function<vorlund::MDateTime()> _hintClock;
    vorlund::Reference _accelerometerReading;
    vorlund::Reference _magneticFieldReading;
    bool _showsMagneticField;
    bool _showsAcceleration;
    // The devices and the OpenGL tree mirror, taken by build on the main thread: the sensor
    // queue uses these copies rather than the process-wide holders.
    vorlund::MSimpleSharedPointer<vorlund::opengl::OpenGLDevice> _openGLDevice;
    vorlund::MSimpleSharedPointer<vorlund::MetaStoreStruct> _tree;
    vorlund::MSimpleSharedPointer<vorlund::preferences::PreferencesDevice> _preferences;
};
