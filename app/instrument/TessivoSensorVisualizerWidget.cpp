// The instrument widget: build and teardown, readings, touches and modes, hint and head-up
// displays.
//
// Sections:
//   construction, build and destroy
//   readings
//   touches and modes
//   hint, read-out and head-up displays
#include "app/instrument/TessivoSensorVisualizerWidget.h"

#include "app/instrument/BundleDocument.h"
#include "app/instrument/InstrumentArrangement.h"
#include "app/instrument/InstrumentArrangementLayout.h"
#include "app/instrument/InstrumentPreferences.h"
#include "app/instrument/TessivoPointerWidget.h"
#include "app/instrument/UnreadableBundleDocument.h"
#include "app/instrument/VisualizerSkin.h"
#include "app/resources/BundleNames.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLPrimitive.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/Sensor3D.h"
#include "vorlund/framework/sensor/SensorDevice.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/xml/MXMLReader.h"

#include <cassert>
#include <cmath>
#include <iterator>

using vorlund::MetaObject;
using vorlund::MetaStoreException;
using vorlund::MSimpleSharedPointer;
using vorlund::MStringCRef;
using vorlund::MValue;
using vorlund::Reference;
using vorlund::opengl::GLComponent;
using vorlund::opengl::GLViewport;
using vorlund::opengl::OpenGLDevice;
using vorlund::sensor::SensorDevice;

namespace {

constexpr const char *visualizerSource = "app/instrument/TessivoSensorVisualizerWidget";

// Needle and display colours as 64-bit values, handed unchanged to setNeedleColor and to
// GLComponent::color.
constexpr int64_t blueNeedle = 0x000000000000ffff;
constexpr int64_t redNeedle = 0x00000000ff0000ff;
constexpr int64_t yellowHud = 0x00000000ffff00a0;
constexpr int64_t whiteHud = 0x00000000ffffffff;
constexpr int64_t transparent = 0;
// All 64 bits set: opaque white.
constexpr int64_t highlighted = -1;
// Written to the hint group each time a hint appears; the hint controller then fades the group to
// transparent.
constexpr int64_t hintShown = 0x00000000000000ff;

// A needle that appears fades in over a quarter of a second; one that goes disappears at once.
constexpr float needleFadeIn = 0.25f;
// A hint stays for 2 s and then fades out over 0.8 s.
constexpr double hintShowing = 2.0;
constexpr float hintFading = 0.8f;

// Matches every object, so count and query below filter only by input class.
const vorlund::MCriterionTrue everything;

// Every part the widget looks for is in the container skin.
[[noreturn]] void missing(const wchar_t *message, int32_t line) {
    // Each failure names the container skin file and the caller's line, and the build or display
    // update that called it is abandoned by the throw.
    const MStringCRef file(VisualizerSkin::containerSkinFile);
    throw UnreadableBundleDocument(file.toUtf8(), MStringCRef(message), visualizerSource, line);
}

// Registrations that the devices keep without owning what they point at.
template <class T> MSimpleSharedPointer<T> unowned(T *object) {
    // The device does not keep the object alive, so every registration made this way in build has
    // to be removed in destroy before the object dies.
    return MSimpleSharedPointer<T>::nonOwning(object);
}

// Only the position and size are set; the enabled and pressed flags keep their default values.
vorlund::opengl::MButtonHandler hotArea(float x, float y, float width, float height) {
    vorlund::opengl::MButtonHandler area;
    area.x = x;
    area.y = y;
    area.width = width;
    area.height = height;
    return area;
}

} // namespace

// ---- construction, build and destroy ------------------------------------------------------------

TessivoSensorVisualizerWidget::TessivoSensorVisualizerWidget(
    const MSimpleSharedPointer<vorlund::MApplicationContext> &context, const GLViewport &viewport,
    bool showsMagneticField, bool showsAcceleration)
    : MWidget(context, viewport), _showsMagneticField(showsMagneticField),
      _showsAcceleration(showsAcceleration) {}

// A widget that was never built has nothing registered, so only a built one is torn down.
TessivoSensorVisualizerWidget::~TessivoSensorVisualizerWidget() {
    if (isBuilt()) {
        destroy();
    }
}

// The order matters: the tree must exist before ensureSkins looks up the indicator, the pointers
// must exist before applyMode and applySubMode fade them, and the sensor listeners come last.
void TessivoSensorVisualizerWidget::build() {
    MWidget::build();
    _openGLDevice = OpenGLDevice::getOpenGLDevice(*_context);
    _tree = _openGLDevice->getStoreStruct();
    _preferences = _context->getPreferencesDevice();

    // Putting the first reading object under an input starts its sensor. The listeners come
    // last, so readings before the end of the build go unseen.
    _accelerometerReading = putReading<vorlund::sensor::Accelerometer>(
        vorlund::sensor::AccelerometerInput::vocabulary.type);
    _magneticFieldReading = putReading<vorlund::sensor::MagneticField>(
        vorlund::sensor::MagneticFieldInput::vocabulary.type);
    // Throws UnreadableBundleDocument when the digital indicator is not in the tree, leaving the
    // build unfinished.
    ensureSkins();

    // Both needles draw in the same child viewport, each with its own colour constant.
    const GLViewport needleViewport = buildNeedleViewport();
    _magneticPointer = buildPointer(needleViewport, blueNeedle);
    _accelerationPointer = buildPointer(needleViewport, redNeedle);
    _openGLDevice->addMultiTouchInputListener(
        _windowRef, unowned<vorlund::opengl::MMultiTouchInputListener>(this));

    const auto sensorStore = SensorDevice::getSensorDevice(*_context)->getStore();
    // A requested instrument stays on only if the sensor store has at least one input of its
    // class; with no accelerometer input, a true _showsAcceleration becomes false here.
    _showsAcceleration =
        _showsAcceleration &&
        sensorStore->count(Reference(), vorlund::sensor::AccelerometerInput::vocabulary.type, false,
                           everything) > 0;
    _showsMagneticField =
        _showsMagneticField &&
        sensorStore->count(Reference(), vorlund::sensor::MagneticFieldInput::vocabulary.type, false,
                           everything) > 0;
    // readModes needs the final _showsMagneticField, since it chooses the mode preference key and
    // the default mode from it; applyMode and applySubMode then fade the needles, show hints and
    // write the preferences back.
    readModes();
    applyMode();
    applySubMode();
    {
        // In fractions of the viewport, top-left origin, over the skin's buttons.
        std::lock_guard lock(_stateMutex);
        // Set under the state lock because multiTouchEvent reads and presses these areas under the
        // same lock.
        _state.subModeArea = hotArea(0.14f, 0.77f, 0.13f, 0.12f);
        _state.modeArea = hotArea(0.72f, 0.77f, 0.12f, 0.12f);
        _state.holdArea = hotArea(0.30f, 0.90f, 0.15f, 0.12f);
    }
    // The heading controller turns the north display and the hint controller fades the hint group;
    // the device steps both once they are added.
    _headingController.setTarget(VisualizerSkin::northHud());
    _openGLDevice->addAnimationController(
        _windowRef, unowned<vorlund::opengl::GLAnimationController>(&_headingController));
    _hintController.setTarget(VisualizerSkin::hintGroup());
    _openGLDevice->addAnimationController(
        _windowRef, unowned<vorlund::opengl::GLAnimationController>(&_hintController));
    registerReadings();
}

// The device is fetched again from the context, and each removal uses the same unowned pointer
// that build registered.
void TessivoSensorVisualizerWidget::destroy() {
    MWidget::destroy();
    const auto openGLDevice = OpenGLDevice::getOpenGLDevice(*_context);
    openGLDevice->removeMultiTouchInputListener(
        _windowRef, unowned<vorlund::opengl::MMultiTouchInputListener>(this));
    openGLDevice->removeAnimationController(
        _windowRef, unowned<vorlund::opengl::GLAnimationController>(&_headingController));
    openGLDevice->removeAnimationController(
        _windowRef, unowned<vorlund::opengl::GLAnimationController>(&_hintController));
    const auto sensorDevice = SensorDevice::getSensorDevice(*_context);
    for (const Reference *reading : {&_accelerometerReading, &_magneticFieldReading}) {
        // A reading that putReading never created has an empty reference, so it has neither a
        // store object nor a listener to remove.
        if (reading->type.empty() || reading->instanceId == 0) {
            continue;
        }
        // Removing the last reading under an input stops its sensor; removing an absent one
        // changes nothing.
        sensorDevice->getStore()->remove(*reading);
        sensorDevice->removeSensorUpdateListener(
            *reading, unowned<vorlund::sensor::SensorUpdateListener>(this));
    }
}

template <class Reading>
Reference TessivoSensorVisualizerWidget::putReading(const Reference &inputClass) {
    // The first input of the class found in the store becomes the reading's parent; with none, the
    // empty Reference returned makes registerReadings and destroy skip this reading.
    const auto store = SensorDevice::getSensorDevice(*_context)->getStore();
    const vorlund::MetaObjectList inputs =
        store->query(Reference(), inputClass, false, everything, 0, 1, MStringCRef());
    if (inputs->empty()) {
        return Reference();
    }
    Reading reading((*inputs)[0]->getReference(), 0);
    store->put(reading);
    return reading.getReference();
}

// Only readings that were actually put get a listener, matching what destroy removes.
void TessivoSensorVisualizerWidget::registerReadings() {
    const auto sensorDevice = SensorDevice::getSensorDevice(*_context);
    for (const Reference *reading : {&_accelerometerReading, &_magneticFieldReading}) {
        if (reading->instanceId != 0) {
            sensorDevice->addSensorUpdateListener(
                *reading, unowned<vorlund::sensor::SensorUpdateListener>(this));
        }
    }
}

// The context skin hangs under the OpenGL context and the container skin under this widget's
// viewport; each is read only once, however many widgets are built.
void TessivoSensorVisualizerWidget::ensureSkins() {
    readSkinUnlessLoaded(VisualizerSkin::contextSkinMarker(), VisualizerSkin::contextSkinFile,
                         _openGLDevice->getContextReference());
    readSkinUnlessLoaded(VisualizerSkin::digitalIndicator(), VisualizerSkin::containerSkinFile,
                         getViewportRef());
    // With no tree the handle stays empty, so the same exception is thrown as for a skin without
    // the indicator.
    _indicatorNode = _tree ? _tree->getNode(VisualizerSkin::digitalIndicator())
                           : vorlund::MetaStoreStruct::NodeHandle();
    if (!_indicatorNode) {
        missing(L"couldn't locate digital indicator in template", __LINE__);
    }
}

void TessivoSensorVisualizerWidget::readSkinUnlessLoaded(const Reference &marker,
                                                         const wchar_t *file,
                                                         const Reference &parent) {
    const auto store = _openGLDevice->getStore();
    // The marker object stands for the whole skin: if it is already in the store, the file is not
    // read again, so no second copy is attached.
    if (store->get(marker)) {
        return;
    }
    BundleDocument::read(*_context, store, file, parent);
}

// The needles get a child of this widget's viewport with its own depth buffer, reset for each
// frame; its 100 by 100 size lasts only until the layout sets it.
GLViewport TessivoSensorVisualizerWidget::buildNeedleViewport() {
    const auto store = _openGLDevice->getStore();
    GLViewport needleViewport(getViewportRef(), 0);
    needleViewport.width = 100;
    needleViewport.height = 100;
    needleViewport.z = 0;
    needleViewport.useDepthBuffer = true;
    needleViewport.resetDepthBuffer = true;
    store->put(needleViewport);

    // The needle's square and the skin's parts, wherever the viewport's shape puts them.
    auto *layout = new InstrumentArrangementLayout(needleViewport);
    _openGLDevice->addUpdateListener(
        getViewportRef(), MSimpleSharedPointer<vorlund::opengl::MGLUpdateListener>(layout));
    // A viewport with no size yet is left to the layout's first update; otherwise the layout runs
    // now with the viewport as both old and new value.
    if (_viewport.width >= 1 && _viewport.height >= 1) {
        layout->objectChanged(*_openGLDevice, _viewport, _viewport);
    }
    // Read back so the returned copy holds what the layout wrote into the store, not the 100 by
    // 100 placeholder.
    store->get(needleViewport.getReference(), needleViewport);
    return needleViewport;
}

TessivoPointerWidget *TessivoSensorVisualizerWidget::buildPointer(const GLViewport &needleViewport,
                                                                  int64_t color) {
    // Owned by its own internal listener from here on.
    auto *pointer = new TessivoPointerWidget(_context, needleViewport);
    // The colour is set before build, and the near-zero direction over 0.01 s leaves the needle at
    // rest until the first reading.
    pointer->setNeedleColor(color);
    pointer->build();
    pointer->setDirection(0.0f, 0.0f, 0.0f, 0.01f);
    pointer->setParentWidget(this);
    return pointer;
}

void TessivoSensorVisualizerWidget::readModes() {
    // A fresh installation starts the magnetometer at 0 with both sub-modes 0 and the
    // acceleration instrument at 2 with both sub-modes 2.
    const int32_t defaultMode = _showsMagneticField ? VisualizerState::magnetometerAbsolute
                                                    : VisualizerState::accelerationAbsolute;
    // The mode key follows the instrument, while both sub-mode keys are shared; each sub-mode
    // defaults to the mode just read.
    const int32_t mode =
        _preferences
            ->getPreference(_showsMagneticField ? InstrumentPreferences::magnetometerMode
                                                : InstrumentPreferences::accelerationMode,
                            MValue(defaultMode))
            .getInteger();
    const int32_t accelerationSubMode =
        _preferences->getPreference(InstrumentPreferences::accelerationSubMode, MValue(mode))
            .getInteger();
    const int32_t magneticSubMode =
        _preferences->getPreference(InstrumentPreferences::magneticSubMode, MValue(mode))
            .getInteger();
    // Preferences are read outside the lock, which is held only for the three writes, so getState
    // never sees a partly updated mode.
    std::lock_guard lock(_stateMutex);
    _state.mode = mode;
    _state.accelerationSubMode = accelerationSubMode;
    _state.magneticSubMode = magneticSubMode;
}

// Returns a copy taken under the lock, so callers work on a consistent snapshot without holding
// it.
VisualizerState TessivoSensorVisualizerWidget::getState() const {
    std::lock_guard lock(_stateMutex);
    return _state;
}

// ---- readings ----------------------------------------------------------------------------------

void TessivoSensorVisualizerWidget::sensorUpdated(SensorDevice *device, MetaObject *current,
                                                  MetaObject * /*previous*/) {
    const auto *reading = dynamic_cast<const vorlund::sensor::Sensor3D *>(current);
    // Only three-axis readings from a device are used, and of these only accelerometer and
    // magnetic-field types; anything else is ignored.
    if (device == nullptr || reading == nullptr) {
        return;
    }
    const Reference &type = current->getType();
    const bool acceleration = type == vorlund::sensor::Accelerometer::vocabulary.type;
    if (!acceleration && !(type == vorlund::sensor::MagneticField::vocabulary.type)) {
        return;
    }
    // Only acceleration can be negated: with the accelerationSign preference true, which is the
    // default, sign is -1; magnetic readings always use 1.
    const double sign =
        acceleration &&
                _preferences->getPreference(InstrumentPreferences::accelerationSign, MValue(true))
                    .getBoolean()
            ? -1.0
            : 1.0;
    // Each reading turns the needle in the time until the next one.
    const float duration = 1.0f / device->getDefaultSensorRate();
    VisualizerState state;
    bool zeroed;
    {
        // The reading updates the state under the lock and a copy is taken, so the presentation is
        // built from it after the lock is released.
        std::lock_guard lock(_stateMutex);
        zeroed = acceleration ? _state.takeAcceleration(reading->x, reading->y, reading->z)
                              : _state.takeMagneticField(reading->x, reading->y, reading->z);
        state = _state;
    }
    // Shown outside the state lock, since showHint locks skin components.
    if (zeroed) {
        showHint(localized(BundleNames::Hint::zeroPoint));
    }
    present(acceleration ? ReadingPresentation::ofAcceleration(state, sign)
                         : ReadingPresentation::ofMagneticField(state),
            duration);
}

void TessivoSensorVisualizerWidget::present(const ReadingPresentation &presentation,
                                            float duration) {
    // Full scale and length limit are set before the direction, so the new direction is drawn on
    // the new scale; a presentation with no needle changes no pointer.
    if (TessivoPointerWidget *pointer = pointerOf(presentation.needle)) {
        if (presentation.fullScale) {
            pointer->setFullScale(*presentation.fullScale);
        }
        if (presentation.lengthLimit) {
            pointer->setLengthLimit(*presentation.lengthLimit);
        }
        const auto &direction = presentation.direction;
        pointer->setDirection(direction[0], direction[1], direction[2], duration);
    }
    if (presentation.heading) {
        // Smoothed before the value and the heading controller use it.
        _smoothedHeading = VisualizerMath::smoothHeading(_smoothedHeading, *presentation.heading);
    }
    if (presentation.value) {
        formatIndicatorValue(*presentation.value, presentation.precision);
    }
    if (presentation.heading) {
        // The north display turns to the negated smoothed heading by the next reading.
        _headingController.restart(duration);
        // A NaN smoothed heading restarts the controller but keeps its last target angle.
        if (!std::isnan(_smoothedHeading)) {
            _headingController.setTargetAngle(-_smoothedHeading);
        }
    }
}

TessivoPointerWidget *
TessivoSensorVisualizerWidget::pointerOf(ReadingPresentation::Needle needle) const {
    // Needle::none and any unlisted value give nullptr, which present skips.
    switch (needle) {
    case ReadingPresentation::Needle::magneticField:
        return _magneticPointer;
    case ReadingPresentation::Needle::acceleration:
        return _accelerationPointer;
    case ReadingPresentation::Needle::none:
        break;
    }
    return nullptr;
}

// ---- touches and modes --------------------------------------------------------------------------

std::pair<float, float>
TessivoSensorVisualizerWidget::absolutePosition(vorlund::MetaObjectStore &store,
                                                const GLViewport &viewport) {
    // Starts from the viewport's own offset and adds each enclosing viewport's offset; a viewport
    // at x 10 inside one at x 40 inside the window ends at x 50.
    float x = static_cast<float>(viewport.x);
    float y = static_cast<float>(viewport.y);
    // The first enclosing object that is not a viewport (the window) ends the sum.
    for (auto parent = store.get(viewport.getPartOf());
         parent && parent->getType() == GLViewport::vocabulary.type;
         parent = store.get(parent->getPartOf())) {
        const auto &enclosing = static_cast<const GLViewport &>(*parent);
        x += static_cast<float>(enclosing.x);
        y += static_cast<float>(enclosing.y);
    }
    return {x, y};
}

void TessivoSensorVisualizerWidget::multiTouchEvent(
    const MetaObject & /*window*/,
    const vorlund::MSimpleVector<vorlund::opengl::MPosInput> &touches, const int32_t &eventType,
    const int32_t & /*touchCount*/) {
    // Both highlights go dark on every end, even one with two fingers, which the single-touch
    // check below would otherwise drop.
    if (eventType == touchesEnded) {
        setHighlight(VisualizerSkin::subModeHighlight(), transparent);
        setHighlight(VisualizerSkin::modeHighlight(), transparent);
    }
    // Only single-finger begins and ends reach the buttons; moves and any other events are
    // ignored.
    if ((eventType != touchesBegan && eventType != touchesEnded) || touches.size() != 1) {
        return;
    }
    // The touch in fractions of the upright viewport, top-left origin, where the button areas
    // are: a wide arrangement's controls only lie elsewhere.
    const std::pair<float, float> origin = absolutePosition(*_openGLDevice->getStore(), _viewport);
    // With the viewport's absolute x at 50 and width 200, a touch at x 150 gives 0.5 before the
    // arrangement maps it upright.
    const std::pair<float, float> touch =
        InstrumentArrangement::ofViewport(_viewport.width, _viewport.height)
            .uprightControlPoint(
                (touches[0].x - origin.first) / static_cast<float>(_viewport.width),
                (touches[0].y - origin.second) / static_cast<float>(_viewport.height));
    const float u = touch.first;
    const float v = touch.second;

    if (eventType == touchesBegan) {
        // Only a button this touch presses lights up: one still pressed from an earlier touch
        // (whose end came with two fingers) stays dark while the finger is elsewhere.
        const auto press = [u, v](vorlund::opengl::MButtonHandler &area) {
            if (!area.enabled || area.pressed) {
                return false;
            }
            area.pressed = area.contains(u, v);
            return area.pressed;
        };
        bool subModePressed;
        bool modePressed;
        {
            std::lock_guard lock(_stateMutex);
            subModePressed = press(_state.subModeArea);
            modePressed = press(_state.modeArea);
            // The hold button has no highlight, so its result is not needed.
            press(_state.holdArea);
        }
        if (subModePressed) {
            setHighlight(VisualizerSkin::subModeHighlight(), highlighted);
        }
        if (modePressed) {
            setHighlight(VisualizerSkin::modeHighlight(), highlighted);
        }
        return;
    }

    // Ended: a pressed area is released, and acts when the touch ends inside it.
    const auto released = [this, u, v](vorlund::opengl::MButtonHandler VisualizerState::*area,
                                       const std::function<void(VisualizerState &)> &action) {
        std::lock_guard lock(_stateMutex);
        auto &button = _state.*area;
        if (!button.pressed) {
            return false;
        }
        button.pressed = false;
        if (!button.contains(u, v)) {
            return false;
        }
        action(_state);
        return true;
    };
    if (released(&VisualizerState::subModeArea,
                 [](VisualizerState &state) { state.releaseSubModeButton(); })) {
        // Called after the lock is released, since applySubMode and applyMode take the state lock
        // themselves through getState.
        applySubMode();
    }
    if (released(&VisualizerState::modeArea, [this](VisualizerState &state) {
            state.releaseModeButton(_showsMagneticField, _showsAcceleration);
        })) {
        applyMode();
    }
    if (released(&VisualizerState::holdArea,
                 [](VisualizerState &state) { state.releaseHoldButton(); })) {
        // Hold changes only the hold icon, so the needles and hints stay as they are.
        updateHeadUpDisplays();
    }
}

// Each needle that should show is faded out at once and then faded in over needleFadeIn, so it
// always starts hidden; an unknown mode changes no needle and shows no hint, but still clears hold
// and is saved.
void TessivoSensorVisualizerWidget::applyMode() {
    const int32_t mode = getState().mode;
    TessivoPointerWidget &magnetic = *_magneticPointer;
    TessivoPointerWidget &acceleration = *_accelerationPointer;
    // In relative magnetometer mode only the magnetic needle shows, and both acceleration modes
    // show only the acceleration needle.
    switch (mode) {
    case VisualizerState::magnetometerAbsolute:
        showHint(localized(BundleNames::Hint::magnetometerAbsolute));
        magnetic.fadeOut(0.0f, 0.0f);
        magnetic.fadeIn(0.0f, needleFadeIn);
        acceleration.fadeOut(0.0f, 0.0f);
        break;
    case VisualizerState::magnetometerRelative:
        showHint(localized(BundleNames::Hint::magnetometerRelative));
        acceleration.fadeOut(0.0f, 0.0f);
        magnetic.fadeOut(0.0f, 0.0f);
        magnetic.fadeIn(0.0f, needleFadeIn);
        break;
    case VisualizerState::accelerationAbsolute:
    case VisualizerState::accelerationRelative:
        showHint(localized(mode == VisualizerState::accelerationAbsolute
                               ? BundleNames::Hint::accelerationAbsolute
                               : BundleNames::Hint::accelerationRelative));
        magnetic.fadeOut(0.0f, 0.0f);
        acceleration.fadeOut(0.0f, 0.0f);
        acceleration.fadeIn(0.0f, needleFadeIn);
        break;
    default:
        break;
    }
    {
        std::lock_guard lock(_stateMutex);
        // Any held value is dropped when the mode changes, before the displays are redrawn.
        _state.clearHold();
    }
    updateHeadUpDisplays();
    // Saved under the same key that readModes chose, so the next build restarts in this mode.
    _preferences->setPreference(_showsMagneticField ? InstrumentPreferences::magnetometerMode
                                                    : InstrumentPreferences::accelerationMode,
                                MValue(mode));
}

// Sub-modes act only in the two absolute modes; in the others this still clears hold, redraws the
// displays and saves both sub-modes.
void TessivoSensorVisualizerWidget::applySubMode() {
    const VisualizerState state = getState();
    if (state.mode == VisualizerState::magnetometerAbsolute) {
        switch (state.magneticSubMode) {
        // Declination restarts the magnetic needle's fade and fades in the acceleration needle
        // too.
        case VisualizerState::declination:
            // Field and gravity both show.
            _magneticPointer->fadeOut(0.0f, 0.0f);
            _accelerationPointer->fadeIn(0.0f, needleFadeIn);
            _magneticPointer->fadeIn(0.0f, needleFadeIn);
            showHint(localized(BundleNames::Hint::declination));
            break;
        case VisualizerState::north:
            showHint(localized(BundleNames::Hint::north));
            break;
        case VisualizerState::fieldStrength:
            // In field strength the acceleration needle goes out at once, leaving the magnetic
            // one.
            _accelerationPointer->fadeOut(0.0f, 0.0f);
            showHint(localized(BundleNames::Hint::fieldStrength));
            break;
        default:
            break;
        }
    } else if (state.mode == VisualizerState::accelerationAbsolute) {
        // The hint table must have exactly one entry per acceleration sub-mode up to
        // rotationAboutX.
        static_assert(std::size(BundleNames::Hint::accelerationSubModes) ==
                      VisualizerState::rotationAboutX + 1);
        // The range check keeps the table index in bounds; an out-of-range sub-mode shows no hint.
        if (state.accelerationSubMode >= VisualizerState::magnitude &&
            state.accelerationSubMode <= VisualizerState::rotationAboutX) {
            showHint(localized(BundleNames::Hint::accelerationSubModes[state.accelerationSubMode]));
        }
    }
    {
        std::lock_guard lock(_stateMutex);
        _state.clearHold();
    }
    updateHeadUpDisplays();
    // Both sub-modes are written, even the one this mode does not use.
    _preferences->setPreference(InstrumentPreferences::accelerationSubMode,
                                MValue(state.accelerationSubMode));
    _preferences->setPreference(InstrumentPreferences::magneticSubMode,
                                MValue(state.magneticSubMode));
}

// ---- hint, read-out and head-up displays --------------------------------------------------------

void TessivoSensorVisualizerWidget::showHint(const MStringCRef &text) {
    // A skin without the hint text, or whose hint text is not a GLText, gets no fade either.
    const bool shown = changeComponent(VisualizerSkin::hintText(), [&text](GLComponent &component) {
        if (auto *hint = dynamic_cast<vorlund::opengl::GLText *>(&component)) {
            hint->text = text;
        }
    });
    if (!shown) {
        return;
    }
    // The frame loop steps the hint controller on the main thread under the group's lock, while
    // this may run on the sensor queue. The colour and the controller's restart are one step
    // under that lock: a frame between them would find the last fade over and write it again,
    // and the restarted controller would not repair it until its wait is over.
    const vorlund::MDateTime fadeStart = vorlund::MDateTime::addSeconds(
        _hintClock ? _hintClock() : vorlund::MClock::nowDateTime(), hintShowing);
    changeComponent(VisualizerSkin::hintGroup(), [this, &fadeStart](GLComponent &component) {
        component.color = hintShown;
        _hintController.setTargetColor(transparent);
        _hintController.start(fadeStart, hintFading);
    });
}

// recordValue decides, under the state lock, which value is shown; the text is then written under
// the indicator node's own mutex.
void TessivoSensorVisualizerWidget::formatIndicatorValue(double value, int32_t precision) {
    double shown;
    {
        std::lock_guard lock(_stateMutex);
        shown = _state.recordValue(value);
    }
    const MStringCRef text(VisualizerMath::indicatorText(shown, precision).c_str());
    // ensureSkins has already thrown if the indicator was missing, so the node is expected to be
    // present here.
    assert(_indicatorNode);
    vorlund::MThreadMutexLock lock(_indicatorNode->mutex);
    if (auto *indicator = dynamic_cast<vorlund::opengl::GLText *>(_indicatorNode->object.get())) {
        indicator->text = text;
    }
}

// The three displays must exist in the skin, and a missing one throws; the unit and hold icons are
// optional.
void TessivoSensorVisualizerWidget::updateHeadUpDisplays() {
    const VisualizerState state = getState();
    const bool absoluteAcceleration = state.mode == VisualizerState::accelerationAbsolute;
    // The z display shows only for rotation about Z in absolute acceleration mode.
    if (!changeComponent(VisualizerSkin::zHud(), [&](GLComponent &hud) {
            hud.color =
                absoluteAcceleration && state.accelerationSubMode == VisualizerState::rotationAboutZ
                    ? yellowHud
                    : transparent;
        })) {
        missing(L"couldn't locate z hud in template", __LINE__);
    }
    // The xy display serves both rotation sub-modes, turned 90 degrees for rotation about Y and
    // left unturned for rotation about X.
    if (!changeComponent(VisualizerSkin::xyHud(), [&](GLComponent &hud) {
            if (absoluteAcceleration &&
                state.accelerationSubMode == VisualizerState::rotationAboutY) {
                hud.color = yellowHud;
                hud.rotation = 90.0f;
            } else if (absoluteAcceleration &&
                       state.accelerationSubMode == VisualizerState::rotationAboutX) {
                hud.color = yellowHud;
                hud.rotation = 0.0f;
            } else {
                hud.color = transparent;
            }
        })) {
        missing(L"couldn't locate xy hud in template", __LINE__);
    }
    // The north display is reset to unturned when shown; the heading controller then turns it with
    // each reading.
    if (!changeComponent(VisualizerSkin::northHud(), [&](GLComponent &hud) {
            if (state.mode == VisualizerState::magnetometerAbsolute &&
                state.magneticSubMode == VisualizerState::north) {
                hud.color = whiteHud;
                hud.rotation = 0.0f;
            } else {
                hud.color = transparent;
            }
        })) {
        missing(L"couldn't locate north hud in template", __LINE__);
    }

    // A missing icon is left out: nothing else depends on it.
    Reference unit;
    switch (state.mode) {
    case VisualizerState::magnetometerAbsolute:
        if (state.magneticSubMode == VisualizerState::fieldStrength) {
            unit = VisualizerSkin::fieldUnitTexture();
        } else if (state.magneticSubMode == VisualizerState::north ||
                   state.magneticSubMode == VisualizerState::declination) {
            unit = VisualizerSkin::angleUnitTexture();
        }
        break;
    case VisualizerState::magnetometerRelative:
        unit = VisualizerSkin::fieldUnitTexture();
        break;
    case VisualizerState::accelerationAbsolute:
        if (state.accelerationSubMode == VisualizerState::magnitude) {
            unit = VisualizerSkin::accelerationUnitTexture();
        } else if (state.accelerationSubMode >= VisualizerState::rotationAboutZ &&
                   state.accelerationSubMode <= VisualizerState::rotationAboutX) {
            unit = VisualizerSkin::angleUnitTexture();
        }
        break;
    case VisualizerState::accelerationRelative:
        unit = VisualizerSkin::accelerationUnitTexture();
        break;
    default:
        break;
    }
    // The inner lambda holds a reference to its argument, so it is only valid while unit or hold
    // is alive; each one is used at once within changeComponent.
    const auto setTexture = [](const Reference &texture) {
        return [&texture](GLComponent &component) {
            if (auto *icon = dynamic_cast<vorlund::opengl::GLPrimitive *>(&component)) {
                icon->texture = texture;
            }
        };
    };
    if (unit.instanceId != 0) {
        changeComponent(VisualizerSkin::unitIcon(), setTexture(unit));
    }
    // Any holdMaximum other than 0 or 1 leaves the hold icon unchanged.
    if (state.holdMaximum == 1 || state.holdMaximum == 0) {
        const Reference hold = state.holdMaximum == 1 ? VisualizerSkin::holdOnTexture()
                                                      : VisualizerSkin::holdOffTexture();
        changeComponent(VisualizerSkin::holdIcon(), setTexture(hold));
    }
}

// Returns false when there is no tree, no node for the reference, or when the node's object is not
// a GLComponent; otherwise the change runs under the node's mutex.
bool TessivoSensorVisualizerWidget::changeComponent(
    const Reference &component, const std::function<void(GLComponent &)> &change) {
    const vorlund::MetaStoreStruct::NodeHandle node =
        _tree ? _tree->getNode(component) : vorlund::MetaStoreStruct::NodeHandle();
    if (!node) {
        return false;
    }
    vorlund::MThreadMutexLock lock(node->mutex);
    auto *live = dynamic_cast<GLComponent *>(node->object.get());
    if (live == nullptr) {
        return false;
    }
    change(*live);
    return true;
}

void TessivoSensorVisualizerWidget::setHighlight(const Reference &highlight, int64_t color) {
    // Whether the highlight exists is not checked; a skin without it simply shows no highlight.
    changeComponent(highlight, [color](GLComponent &component) { component.color = color; });
}

// The key is looked up in the context's localized strings on each call.
MStringCRef TessivoSensorVisualizerWidget::localized(const wchar_t *key) const {
    return _context->getLocalizedString(MStringCRef(key));
}
