// The instrument widget in a real scene: its build and teardown, readings through the sensor
// device, touches through the OpenGL device's dispatch, the hint and the head-up displays.
//
// Sections:
//   build
//   readings
//   touches and modes
//   threads
#include "app/instrument/TessivoSensorVisualizerWidget.h"

#include "app/instrument/InstrumentPreferences.h"
#include "tests/app/instrument/VisualizerFixture.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using testsupport::RecordingSensorDriver;
using visualizertest::VisualizerFixture;

namespace {

using Log = std::vector<RecordingSensorDriver::Entry>;

class TessivoSensorVisualizerWidgetTest : public VisualizerFixture {
protected:
    int32_t preference(MUniqueId id) {
        return preferences().getPreference(id, MValue(int32_t{-100})).getInteger();
    }
    int32_t readingsUnder(const Reference &input, const Reference &readingClass) {
        return store->count(input, readingClass, false, MCriterionTrue());
    }
    GLViewport needleViewport() {
        const MetaObjectList viewports =
            gl.store().query(viewport.getReference(), GLViewport::vocabulary.type, true,
                             MCriterionTrue(), 0, -1, MStringCRef());
        EXPECT_EQ(viewports->size(), 1u);
        return viewports->empty() ? GLViewport()
                                  : static_cast<const GLViewport &>(*(*viewports)[0]);
    }
};

// ---- build -------------------------------------------------------------------------------------

TEST_F(TessivoSensorVisualizerWidgetTest, ModesComeFromThePreferencesAndGoBackThere) {
    struct Case {
        const char *name;
        bool showsMagneticField;
        std::vector<std::pair<MUniqueId, int32_t>> stored;
        int32_t mode, accelerationSubMode, magneticSubMode;
    };
    const Case cases[] = {
        {"fresh magnetometer", true, {}, 0, 0, 0},
        {"fresh acceleration", false, {}, 2, 2, 2},
        {"stored magnetometer",
         true,
         {{InstrumentPreferences::magnetometerMode, 1},
          {InstrumentPreferences::accelerationSubMode, 3},
          {InstrumentPreferences::magneticSubMode, 1}},
         1,
         3,
         1},
        // Each instrument has its own mode; the sub-modes are shared.
        {"acceleration beside a stored magnetometer",
         false,
         {{InstrumentPreferences::magnetometerMode, 1},
          {InstrumentPreferences::magneticSubMode, 2}},
         2,
         2,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MApplicationContext::preferencesDeviceHolder().reset();
        for (const auto &[id, value] : c.stored) {
            setPreference(id, MValue(value));
        }
        TessivoSensorVisualizerWidget &widget = build(c.showsMagneticField, !c.showsMagneticField);
        const VisualizerState state = widget.getState();
        EXPECT_EQ(state.mode, c.mode);
        EXPECT_EQ(state.accelerationSubMode, c.accelerationSubMode);
        EXPECT_EQ(state.magneticSubMode, c.magneticSubMode);
        EXPECT_EQ(preference(c.showsMagneticField ? InstrumentPreferences::magnetometerMode
                                                  : InstrumentPreferences::accelerationMode),
                  c.mode);
        EXPECT_EQ(preference(InstrumentPreferences::accelerationSubMode), c.accelerationSubMode);
        EXPECT_EQ(preference(InstrumentPreferences::magneticSubMode), c.magneticSubMode);
        removeWindow();
        addWindow(320, 480);
    }
}

TEST_F(TessivoSensorVisualizerWidgetTest, SkinsAreReadOnlyWhenTheirMarkersAreMissing) {
    build(true, false);
    EXPECT_EQ(skins->opened, (std::map<std::string, int>{{"skin_sensor_context.xml", 1},
                                                         {"skin_sensor_container.xml", 1}}));
    // The context skin stays under the GLContext when the window goes; the container skin goes
    // with the viewport.
    removeWindow();
    addWindow(320, 480);
    skins->opened.clear();
    build(true, false);
    EXPECT_EQ(skins->opened, (std::map<std::string, int>{{"skin_sensor_container.xml", 1}}));
}

TEST_F(TessivoSensorVisualizerWidgetTest, AMissingDigitalIndicatorStopsTheBuild) {
    skins->resources["skin_sensor_container.xml"] =
        R"(<MetaStore modelId="b6d2815c54e35037"><GLView/></MetaStore>)";
    auto *widget = new TessivoSensorVisualizerWidget(skinContext, viewport, true, false);
    try {
        widget->build();
        ADD_FAILURE() << "built without a digital indicator";
    } catch (const MetaStoreException &exception) {
        EXPECT_EQ(exception.code(), MetaStoreException::messageError);
        EXPECT_EQ(exception.message().toUtf8(), "couldn't locate digital indicator in template");
    }
    // The window's removal still ends the widget and stops the sensors it started.
    removeWindow();
    EXPECT_EQ(readingsUnder(accelerometerInput(), sensor::Accelerometer::vocabulary.type), 0);
    EXPECT_EQ(readingsUnder(magneticFieldInput(), sensor::MagneticField::vocabulary.type), 0);
}

TEST_F(TessivoSensorVisualizerWidgetTest, NeedleViewportIsASquareAboveTheButtons) {
    build(true, false);
    // min(0.8 × 320, 0.6 × 480) = 256, centred across, its centre at 40 % of 480.
    GLViewport needles = needleViewport();
    EXPECT_EQ(needles.x, 32);
    EXPECT_EQ(needles.y, 64);
    EXPECT_EQ(needles.width, 256);
    EXPECT_EQ(needles.height, 256);
    EXPECT_TRUE(needles.useDepthBuffer);
    EXPECT_TRUE(needles.resetDepthBuffer);

    removeWindow();
    addWindow(0, 0);
    build(true, false);
    needles.assign(needleViewport());
    EXPECT_EQ(needles.width, 100);
    EXPECT_EQ(needles.height, 100);
    // The layout places it once the viewport has a size.
    GLViewport sized = scene<GLViewport>(viewport.getReference());
    sized.width = 320;
    sized.height = 480;
    gl.store().put(sized);
    needles.assign(needleViewport());
    EXPECT_EQ(needles.width, 256);
    EXPECT_EQ(needles.y, 64);
}

TEST_F(TessivoSensorVisualizerWidgetTest,
       BuildStartsBothSensorsOnEitherInstrumentAndTeardownStops) {
    build(false, true);
    EXPECT_EQ(readingsUnder(accelerometerInput(), sensor::Accelerometer::vocabulary.type), 1);
    EXPECT_EQ(readingsUnder(magneticFieldInput(), sensor::MagneticField::vocabulary.type), 1);
    EXPECT_EQ(recorder->takeLog(),
              (Log{{"startUpdatingAccelerometer", accelerometerInput().instanceId},
                   {"startUpdatingMagneticField", magneticFieldInput().instanceId}}));

    removeWindow();
    EXPECT_EQ(recorder->takeLog(),
              (Log{{"stopUpdatingAccelerometer", accelerometerInput().instanceId},
                   {"stopUpdatingMagneticField", magneticFieldInput().instanceId}}));
    EXPECT_EQ(readingsUnder(accelerometerInput(), sensor::Accelerometer::vocabulary.type), 0);
    // Nothing of the widget is left registered: readings, touches and frames reach nobody
    // (AddressSanitizer would see a deleted widget being called).
    accelerate(0, -1, 0);
    field(30, 0, 40);
    touch(16, {{100, 400}});
    touch(64, {{100, 400}});
    EXPECT_FALSE(gl.store().get(VisualizerSkin::digitalIndicator()));
}

TEST_F(TessivoSensorVisualizerWidgetTest, DestroyTwiceLeavesWhatTheFirstLeft) {
    TessivoSensorVisualizerWidget &widget = build(true, true);
    recorder->takeLog();
    widget.destroy();
    EXPECT_EQ(recorder->takeLog(),
              (Log{{"stopUpdatingAccelerometer", accelerometerInput().instanceId},
                   {"stopUpdatingMagneticField", magneticFieldInput().instanceId}}));
    widget.destroy();
    EXPECT_EQ(recorder->takeLog(), Log{});
    field(30, 0, 40);
    EXPECT_EQ(readOut(), "");
}

TEST_F(TessivoSensorVisualizerWidgetTest, MissingIconsAndHintGroupAreLeftOut) {
    std::string hud = visualizertest::hudSkin;
    hud.replace(hud.find("e4a1408a2324bc56"), 16, "0000000000000078");
    std::string skin = visualizertest::containerSkin;
    skin.replace(skin.find("c4497a01ce6ab9af"), 16, "0000000000000079");
    skin.replace(skin.find("fe8df22d9ef9fa82"), 16, "000000000000007a");
    removeWindow();
    addWindow(320, 480, hud);
    skins->resources["skin_sensor_container.xml"] = skin;
    TessivoSensorVisualizerWidget &widget = build(true, false);
    EXPECT_EQ(hint(), "MagneticFieldMode");
    tap(widget.getState().holdArea);
    EXPECT_EQ(widget.getState().holdMaximum, 1);
}

// A device without a magnetometer.
class AccelerometerOnlyTest : public VisualizerFixture {
protected:
    AccelerometerOnlyTest() : VisualizerFixture({std::make_shared<sensor::AccelerometerInput>()}) {}
};

TEST_F(AccelerometerOnlyTest, AnInstrumentWithoutItsSensorSkipsItsPresentation) {
    TessivoSensorVisualizerWidget &widget = build(true, true);
    EXPECT_FALSE(widget.showsMagneticField());
    EXPECT_TRUE(widget.showsAcceleration());
    EXPECT_EQ(widget.getMagneticFieldReading().instanceId, 0);
    // The mode button skips the magnetometer's modes.
    EXPECT_EQ(widget.getState().mode, 2);
    tap(widget.getState().modeArea);
    tap(widget.getState().modeArea);
    EXPECT_EQ(widget.getState().mode, 2);
}

// ---- readings ----------------------------------------------------------------------------------

TEST_F(TessivoSensorVisualizerWidgetTest, ReadingsReachTheReadOutInTheirModes) {
    TessivoSensorVisualizerWidget &widget = build(true, true);
    field(30, 0, 40);
    EXPECT_EQ(readOut(), "50");
    // Acceleration shows nothing of its own in field strength.
    accelerate(0, -1, 0);
    EXPECT_EQ(readOut(), "50");

    tap(widget.getState().modeArea); // magnetometer relative
    tap(widget.getState().modeArea); // acceleration absolute, magnitude (shared sub-mode 0)
    accelerate(0, -9.87f, 0);
    EXPECT_EQ(readOut(), "9.87");
    accelerate(0, 0, 12.34f);
    EXPECT_EQ(readOut(), "12.3");
    field(30, 0, 40);
    EXPECT_EQ(readOut(), "12.3");
}

TEST_F(TessivoSensorVisualizerWidgetTest, HoldKeepsTheMaximumWhileValuesFall) {
    TessivoSensorVisualizerWidget &widget = build(true, false);
    field(0, 30, 40);
    tap(widget.getState().holdArea);
    EXPECT_EQ(scene<GLDrawArrays>(VisualizerSkin::holdIcon()).texture,
              VisualizerSkin::holdOnTexture());
    field(0, 3, 4);
    EXPECT_EQ(readOut(), "5");
    field(0, 60, 80);
    field(0, 6, 8);
    EXPECT_EQ(readOut(), "100");
    // The hold ends with the next press, and the read-out follows the value again.
    tap(widget.getState().holdArea);
    EXPECT_EQ(scene<GLDrawArrays>(VisualizerSkin::holdIcon()).texture,
              VisualizerSkin::holdOffTexture());
    field(0, 6, 8);
    EXPECT_EQ(readOut(), "10");
}

TEST_F(TessivoSensorVisualizerWidgetTest, NoValueReadsAsDashes) {
    setPreference(InstrumentPreferences::accelerationMode, MValue(int32_t{2}));
    setPreference(InstrumentPreferences::accelerationSubMode, MValue(int32_t{1}));
    build(false, true);
    // Flat in rotation about z: no projection on the xy plane.
    accelerate(0, 0, -1);
    EXPECT_EQ(readOut(), "-.-");
    accelerate(-0.5f, -0.5f, 0);
    EXPECT_EQ(readOut(), "45.0");

    removeWindow();
    addWindow(320, 480);
    setPreference(InstrumentPreferences::accelerationSubMode, MValue(int32_t{9}));
    build(false, true);
    accelerate(0, -1, 0);
    EXPECT_EQ(readOut(), "-.-");
}

TEST_F(TessivoSensorVisualizerWidgetTest, HeldSubModeButtonKeepsTheRelativeModesAtZero) {
    TessivoSensorVisualizerWidget &widget = build(true, true);
    const MButtonHandler subMode = widget.getState().subModeArea;
    const float x = (subMode.x + subMode.width / 2) * 320;
    const float y = (subMode.y + subMode.height / 2) * 480;
    tap(widget.getState().modeArea); // magnetometer relative
    touch(16, {{x, y}});
    field(30, 0, 40);
    EXPECT_EQ(readOut(), "0.0");
    EXPECT_EQ(hint(), "ResetCompensationVector");
    field(31, 0, 40);
    EXPECT_EQ(readOut(), "0.0");
    touch(64, {{x, y}});
    field(30, 0, 40);
    EXPECT_EQ(readOut(), "1.0");

    tap(widget.getState().modeArea); // acceleration absolute
    tap(widget.getState().modeArea); // acceleration relative
    touch(16, {{x, y}});
    accelerate(0.25f, -1, 0.5f);
    EXPECT_EQ(readOut(), "0.00");
    touch(64, {{x, y}});
    accelerate(0.25f, -1, 0);
    EXPECT_EQ(readOut(), "0.50");
}

TEST_F(TessivoSensorVisualizerWidgetTest, NorthDisplayFollowsTheSmoothedHeading) {
    setPreference(InstrumentPreferences::magneticSubMode, MValue(int32_t{1}));
    TessivoSensorVisualizerWidget &widget = build(true, false);
    accelerate(0, 0, -1);
    field(20, 0, -40);
    EXPECT_EQ(readOut(), "270");
    // 270 is a quarter turn the other way from 0: a tenth of -90.
    EXPECT_EQ(widget.getSmoothedHeading(), -9.0f);
    EXPECT_EQ(widget.getHeadingController().getTargetAngle(), 9.0f);
    field(0, 20, -40);
    EXPECT_EQ(readOut(), "0");
    EXPECT_NEAR(widget.getHeadingController().getTargetAngle(), 8.1f, 1e-5);
}

// The needle of the reading's kind turns towards the vector the mode shows, at the mode's full
// scale.
TEST_F(TessivoSensorVisualizerWidgetTest, NeedlesPointWhereTheModeSays) {
    testsupport::ScopedFrozenClock clock(1'700'000'000.0);
    TessivoSensorVisualizerWidget &widget = build(true, true);
    TessivoPointerWidget &blue = *widget.getMagneticPointer();
    TessivoPointerWidget &red = *widget.getAccelerationPointer();
    const auto expectPointing = [this](const TessivoPointerWidget &needle,
                                       std::array<float, 3> expected) {
        const std::array<float, 3> actual = pointing(needle);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(actual[axis], expected[axis], 1e-4) << "axis " << axis;
        }
    };

    field(30, 0, 40);
    expectPointing(blue, shown(30, 0, 40));
    EXPECT_EQ(blue.getFullScale(), 50.0f);
    EXPECT_EQ(blue.getLengthLimit(), 50.0f);

    // Absolute acceleration: the red needle points away from gravity.
    tap(widget.getState().modeArea);
    tap(widget.getState().modeArea);
    accelerate(0, -1, 0);
    EXPECT_EQ(readOut(), "1.00");
    expectPointing(red, shown(0, 1, 0));
    EXPECT_EQ(red.getFullScale(), 1.0f);
    setPreference(InstrumentPreferences::accelerationSign, MValue(false));
    accelerate(0.6f, -0.8f, 0);
    expectPointing(red, shown(0.6f, -0.8f, 0));

    // Rotation about y: the projection on the xz plane, at full length.
    tap(widget.getState().subModeArea);
    tap(widget.getState().subModeArea);
    accelerate(0.6f, -0.5f, -0.8f);
    EXPECT_EQ(readOut(), "-36.9");
    expectPointing(red, shown(0.6f, 0, -0.8f));
    EXPECT_EQ(red.getFullScale(), 0.0f);
}

TEST_F(TessivoSensorVisualizerWidgetTest, TheModesNeedleFadesInAndTheOtherGoes) {
    testsupport::ScopedFrozenClock clock(1'700'000'000.0);
    TessivoSensorVisualizerWidget &widget = build(true, true);
    TessivoPointerWidget &blue = *widget.getMagneticPointer();
    TessivoPointerWidget &red = *widget.getAccelerationPointer();
    EXPECT_EQ(alphaOf(blue), 0);
    EXPECT_EQ(alphaOf(red), 0);
    MClock::step(0.125);
    frame();
    EXPECT_NEAR(alphaOf(blue), 127, 1);
    EXPECT_EQ(alphaOf(red), 0);
    MClock::step(0.125);
    frame();
    EXPECT_EQ(alphaOf(blue), 255);

    // Declination shows field and gravity together.
    tap(widget.getState().subModeArea);
    tap(widget.getState().subModeArea);
    MClock::step(0.25);
    frame();
    EXPECT_EQ(alphaOf(blue), 255);
    EXPECT_EQ(alphaOf(red), 255);
    // Back in field strength the red needle goes at once.
    tap(widget.getState().subModeArea);
    frame();
    EXPECT_EQ(alphaOf(red), 0);
    EXPECT_EQ(alphaOf(blue), 255);
    // The acceleration modes swap them.
    tap(widget.getState().modeArea);
    tap(widget.getState().modeArea);
    EXPECT_EQ(alphaOf(blue), 0);
    MClock::step(0.25);
    frame();
    EXPECT_EQ(alphaOf(red), 255);
}

// ---- touches and modes -------------------------------------------------------------------------

TEST_F(TessivoSensorVisualizerWidgetTest, ModeButtonCyclesThroughTheInstrumentsModes) {
    struct Case {
        bool showsMagneticField, showsAcceleration;
        std::vector<int32_t> modes;
    };
    const Case cases[] = {
        {true, false, {1, 0, 1}},
        {false, true, {3, 2, 3}},
        {true, true, {1, 2, 3, 0}},
    };
    for (const Case &c : cases) {
        MApplicationContext::preferencesDeviceHolder().reset();
        TessivoSensorVisualizerWidget &widget = build(c.showsMagneticField, c.showsAcceleration);
        std::vector<int32_t> modes;
        for (size_t press = 0; press < c.modes.size(); ++press) {
            tap(widget.getState().modeArea);
            modes.push_back(widget.getState().mode);
        }
        EXPECT_EQ(modes, c.modes) << c.showsMagneticField << c.showsAcceleration;
        removeWindow();
        addWindow(320, 480);
    }
}

TEST_F(TessivoSensorVisualizerWidgetTest, ButtonsActOnlyOnASingleTouchEndingInside) {
    TessivoSensorVisualizerWidget &widget = build(true, false);
    const MButtonHandler mode = widget.getState().modeArea;
    const float x = (mode.x + mode.width / 2) * 320;
    const float y = (mode.y + mode.height / 2) * 480;

    touch(16, {{x, y}});
    EXPECT_EQ(colorOf(VisualizerSkin::modeHighlight()), -1);
    EXPECT_EQ(colorOf(VisualizerSkin::subModeHighlight()), 0);
    touch(32, {{10, 10}});
    touch(64, {{10, 10}});
    EXPECT_EQ(colorOf(VisualizerSkin::modeHighlight()), 0);
    EXPECT_EQ(widget.getState().mode, 0);

    // Two fingers press nothing.
    touch(16, {{x, y}, {10, 10}});
    EXPECT_EQ(colorOf(VisualizerSkin::modeHighlight()), 0);
    touch(64, {{x, y}});
    EXPECT_EQ(widget.getState().mode, 0);

    // A press outlives an end of two points: a later single end inside still acts.
    touch(16, {{x, y}});
    touch(64, {{x, y}, {10, 10}});
    EXPECT_EQ(colorOf(VisualizerSkin::modeHighlight()), 0);
    EXPECT_EQ(widget.getState().mode, 0);
    touch(64, {{x, y}});
    EXPECT_EQ(widget.getState().mode, 1);
}

// A highlight lights when its button becomes pressed by the touch, never because the button is
// still pressed from an earlier touch whose end came with two fingers.
TEST_F(TessivoSensorVisualizerWidgetTest, AHighlightLightsOnlyForTheTouchThatPressesItsButton) {
    TessivoSensorVisualizerWidget &widget = build(true, false);
    const auto centre = [](const MButtonHandler &area) {
        return std::pair<float, float>{(area.x + area.width / 2) * 320,
                                       (area.y + area.height / 2) * 480};
    };
    const std::pair<float, float> mode = centre(widget.getState().modeArea);
    const std::pair<float, float> subMode = centre(widget.getState().subModeArea);
    const std::pair<float, float> elsewhere{10, 10};
    struct Touch {
        int32_t event;
        std::vector<std::pair<float, float>> points;
    };
    const struct {
        const char *name;
        std::vector<Touch> touches;
        int64_t modeHighlight, subModeHighlight;
    } cases[] = {
        {"the mode button", {{16, {mode}}}, -1, 0},
        {"elsewhere, the mode button left pressed",
         {{16, {mode}}, {64, {mode, elsewhere}}, {16, {elsewhere}}},
         0,
         0},
        {"the sub-mode button, the mode button left pressed",
         {{16, {mode}}, {64, {mode, elsewhere}}, {16, {subMode}}},
         0,
         -1},
    };
    for (const auto &c : cases) {
        for (const Touch &t : c.touches) {
            touch(t.event, t.points);
        }
        EXPECT_EQ(colorOf(VisualizerSkin::modeHighlight()), c.modeHighlight) << c.name;
        EXPECT_EQ(colorOf(VisualizerSkin::subModeHighlight()), c.subModeHighlight) << c.name;
        // A single end outside every button releases them all without acting.
        touch(64, {elsewhere});
        EXPECT_EQ(widget.getState().mode, 0) << c.name;
    }
}

TEST_F(TessivoSensorVisualizerWidgetTest, TouchesCountFromTheViewportsPlaceInTheWindow) {
    // The instrument in the lower half of the window, inside an enclosing viewport at (0, 40).
    removeWindow();
    addWindow(320, 520);
    const auto outer = gl.add<GLViewport>(window.getReference(), [](GLViewport &v) {
        v.y = 40;
        v.width = 320;
        v.height = 480;
    });
    viewport.assign(gl.add<GLViewport>(outer.getReference(), [](GLViewport &v) {
        v.x = 20;
        v.y = 240;
        v.width = 200;
        v.height = 200;
    }));
    EXPECT_EQ(TessivoSensorVisualizerWidget::absolutePosition(gl.store(), viewport),
              (std::pair<float, float>{20, 280}));
    TessivoSensorVisualizerWidget &widget = build(true, false);
    const MButtonHandler mode = widget.getState().modeArea;
    const float x = 20 + (mode.x + mode.width / 2) * 200;
    const float y = 280 + (mode.y + mode.height / 2) * 200;
    touch(16, {{x, y}});
    touch(64, {{x, y}});
    EXPECT_EQ(widget.getState().mode, 1);
}

// In a wide viewport (a turned device) the controls sit beside the needle: the frame is 1.46 x
// 0.64 units of the upright width, the controls 0.58 to the right and 0.68 higher than upright.
// A tap where each control is drawn there presses it; one at its upright place presses nothing.
TEST_F(TessivoSensorVisualizerWidgetTest, TurnedTouchesFindTheControlsBesideTheNeedle) {
    removeWindow();
    addWindow(438, 192);
    TessivoSensorVisualizerWidget &widget = build(true, false);
    const auto drawnAt = [](const MButtonHandler &area) {
        const float x = area.x + area.width / 2 + 0.58f;
        const float y = (area.y + area.height / 2) * 1.1375f - 0.68f;
        return std::pair<float, float>{x / 1.46f * 438, y / 0.64f * 192};
    };
    const auto tapAt = [this](std::pair<float, float> point) {
        touch(16, {point});
        touch(64, {point});
    };
    const VisualizerState start = widget.getState();
    const auto uprightPlace = [](const MButtonHandler &area) {
        return std::pair<float, float>{(area.x + area.width / 2) * 438,
                                       (area.y + area.height / 2) * 192};
    };
    for (const MButtonHandler *area : {&start.subModeArea, &start.modeArea, &start.holdArea}) {
        tapAt(uprightPlace(*area));
    }
    EXPECT_EQ(widget.getState().magneticSubMode, start.magneticSubMode);
    EXPECT_EQ(widget.getState().mode, start.mode);
    EXPECT_EQ(widget.getState().holdMaximum, start.holdMaximum);

    tapAt(drawnAt(start.holdArea));
    EXPECT_NE(widget.getState().holdMaximum, start.holdMaximum);
    tapAt(drawnAt(start.subModeArea));
    EXPECT_NE(widget.getState().magneticSubMode, start.magneticSubMode);
    tapAt(drawnAt(start.modeArea));
    EXPECT_EQ(widget.getState().mode, 1);
}

// A window resized many times reshapes the instrument's viewport both ways: each shape puts the
// moving parts where its arrangement has them, measured from the skin's own places, however many
// shapes came before.
TEST_F(TessivoSensorVisualizerWidgetTest, EveryShapeArrangesThePartsFromTheSkinsPlaces) {
    build(true, false);
    const auto placeOf = [this](const Reference &part) {
        const GLComponent &component =
            part.sameType(GLText::vocabulary.type)
                ? static_cast<const GLComponent &>(scene<GLText>(part))
                : static_cast<const GLComponent &>(scene<GLDrawArrays>(part));
        return std::pair<float, float>{component.tx, component.ty};
    };
    const struct {
        const char *what;
        Reference part;
        std::pair<float, float> wideOffset;
    } parts[] = {
        {"the read-out", VisualizerSkin::digitalIndicator(), {0.58f, -0.68f}},
        {"the hold icon", VisualizerSkin::holdIcon(), {0.58f, -0.68f}},
        {"the z head-up display", VisualizerSkin::zHud(), {-0.16f, -0.135f}},
    };
    std::vector<std::pair<float, float>> skinPlaces;
    for (const auto &part : parts) {
        skinPlaces.push_back(placeOf(part.part));
    }
    const struct {
        int32_t width, height;
        bool wide;
    } shapes[] = {{438, 192, true},  {320, 364, false}, {900, 367, true}, {640, 280, true},
                  {320, 364, false}, {219, 140, true},  {320, 364, false}};
    for (const auto &shape : shapes) {
        GLViewport reshaped = scene<GLViewport>(viewport.getReference());
        reshaped.width = shape.width;
        reshaped.height = shape.height;
        gl.store().put(reshaped);
        for (std::size_t index = 0; index < std::size(parts); ++index) {
            SCOPED_TRACE(std::string(parts[index].what) + " at " + std::to_string(shape.width) +
                         " x " + std::to_string(shape.height));
            const std::pair<float, float> offset =
                shape.wide ? parts[index].wideOffset : std::pair<float, float>{0, 0};
            const std::pair<float, float> place = placeOf(parts[index].part);
            EXPECT_FLOAT_EQ(place.first, skinPlaces[index].first + offset.first);
            EXPECT_FLOAT_EQ(place.second, skinPlaces[index].second + offset.second);
        }
    }
}

TEST_F(TessivoSensorVisualizerWidgetTest, HintsNameTheModeAndFadeAfterTwoSeconds) {
    testsupport::ScopedFrozenClock clock(1'700'000'000.0);
    build(true, false);
    EXPECT_EQ(skins->takeLocalized(),
              (std::vector<std::string>{"MagnetometerAbsoluteMode", "MagneticFieldMode"}));
    EXPECT_EQ(hint(), "MagneticFieldMode");
    const Reference group = VisualizerSkin::hintGroup();
    EXPECT_EQ(scene<GLContainer>(group).color, 0xff);

    MClock::step(1.99);
    frame();
    EXPECT_EQ(scene<GLContainer>(group).color, 0xff);
    MClock::step(0.41);
    frame();
    const int64_t halfWay = scene<GLContainer>(group).color;
    EXPECT_GT(halfWay, 0x40);
    EXPECT_LT(halfWay, 0xc0);
    MClock::step(0.4);
    frame();
    EXPECT_EQ(scene<GLContainer>(group).color, 0);
}

// The sensor queue shows a hint while the main thread's frame loop steps its fade. A frame that
// comes while the hint is being shown (here at the moment the hint reads its clock) finds the
// last fade over and writes its transparent end; the hint's colour and the fade's restart
// therefore go as one step, so that the frame comes before both or after both.
TEST_F(TessivoSensorVisualizerWidgetTest, AFrameWhileAHintIsShownCannotHideIt) {
    testsupport::ScopedFrozenClock clock(1'700'000'000.0);
    TessivoSensorVisualizerWidget &widget = build(true, false);
    const Reference group = VisualizerSkin::hintGroup();
    MClock::step(3);
    frame();
    ASSERT_EQ(scene<GLContainer>(group).color, 0) << "the start's hint has faded out";

    widget.setHintClock([this] {
        frame();
        return MClock::nowDateTime();
    });
    widget.showHint(L"ResetCompensationVector");
    EXPECT_EQ(scene<GLContainer>(group).color, 0xff);
    // Shown until its own fade begins.
    widget.setHintClock({});
    MClock::step(1.9);
    frame();
    EXPECT_EQ(scene<GLContainer>(group).color, 0xff);
}

TEST_F(TessivoSensorVisualizerWidgetTest, SubModeButtonWalksTheSubModesWithTheirHints) {
    TessivoSensorVisualizerWidget &widget = build(true, true);
    skins->takeLocalized();
    for (int press = 0; press < 3; ++press) {
        tap(widget.getState().subModeArea);
    }
    EXPECT_EQ(skins->takeLocalized(),
              (std::vector<std::string>{"MagneticNorthMode", "MagneticDeclinationMode",
                                        "MagneticFieldMode"}));
    EXPECT_EQ(preference(InstrumentPreferences::magneticSubMode), 0);
    tap(widget.getState().modeArea);
    tap(widget.getState().modeArea);
    skins->takeLocalized();
    for (int press = 0; press < 4; ++press) {
        tap(widget.getState().subModeArea);
    }
    EXPECT_EQ(skins->takeLocalized(),
              (std::vector<std::string>{"AccelerationZRotation", "AccelerationYRotation",
                                        "AccelerationXRotation", "AccelerationMode"}));
}

// Every presentation, reached by the buttons from a fresh start: the head-up displays, the unit
// icon and the hint.
TEST_F(TessivoSensorVisualizerWidgetTest, HeadUpDisplaysShowWhatTheModeMeasures) {
    constexpr int64_t yellow = 0xffff00a0;
    constexpr int64_t white = 0xffffffff;
    enum Button { subMode, mode };
    struct Step {
        Button press;
        int32_t mode, subMode;
        int64_t zHud, xyHud;
        float xyRotation;
        int64_t northHud;
        Reference unit;
    };
    const Reference field = VisualizerSkin::fieldUnitTexture();
    const Reference angle = VisualizerSkin::angleUnitTexture();
    const Reference acceleration = VisualizerSkin::accelerationUnitTexture();
    const Step steps[] = {
        {subMode, 0, 1, 0, 0, 0.0f, white, angle},   // north
        {subMode, 0, 2, 0, 0, 0.0f, 0, angle},       // declination
        {subMode, 0, 0, 0, 0, 0.0f, 0, field},       // field strength
        {mode, 1, 0, 0, 0, 0.0f, 0, field},          // magnetometer relative
        {mode, 2, 0, 0, 0, 0.0f, 0, acceleration},   // magnitude
        {subMode, 2, 1, yellow, 0, 0.0f, 0, angle},  // rotation about z
        {subMode, 2, 2, 0, yellow, 90.0f, 0, angle}, // rotation about y
        {subMode, 2, 3, 0, yellow, 0.0f, 0, angle},  // rotation about x
        {mode, 3, 3, 0, 0, 0.0f, 0, acceleration},   // acceleration relative
        {mode, 0, 0, 0, 0, 0.0f, 0, field},          // back to field strength
    };
    TessivoSensorVisualizerWidget &widget = build(true, true);
    for (const Step &step : steps) {
        const VisualizerState before = widget.getState();
        tap(step.press == subMode ? before.subModeArea : before.modeArea);
        const VisualizerState state = widget.getState();
        const int32_t subModeNow =
            state.mode >= 2 ? state.accelerationSubMode : state.magneticSubMode;
        SCOPED_TRACE(testing::Message() << "mode " << state.mode << ", sub-mode " << subModeNow);
        ASSERT_EQ(state.mode, step.mode);
        ASSERT_EQ(subModeNow, step.subMode);
        EXPECT_EQ(colorOf(VisualizerSkin::zHud()), step.zHud);
        EXPECT_EQ(colorOf(VisualizerSkin::xyHud()), step.xyHud);
        if (step.xyHud != 0) {
            EXPECT_EQ(scene<GLDrawArrays>(VisualizerSkin::xyHud()).rotation, step.xyRotation);
        }
        EXPECT_EQ(colorOf(VisualizerSkin::northHud()), step.northHud);
        EXPECT_EQ(scene<GLDrawArrays>(VisualizerSkin::unitIcon()).texture, step.unit);
        EXPECT_EQ(scene<GLDrawArrays>(VisualizerSkin::holdIcon()).texture,
                  VisualizerSkin::holdOffTexture());
    }
}

TEST_F(TessivoSensorVisualizerWidgetTest, AMissingHeadUpDisplayIsNamed) {
    struct Case {
        const char *hud;
        const char *message;
    };
    const Case cases[] = {
        {"98b37fb93853a441", "couldn't locate z hud in template"},
        {"9c649b52192f98af", "couldn't locate xy hud in template"},
        {"d27d1aa1b39b8e2b", "couldn't locate north hud in template"},
    };
    for (const Case &c : cases) {
        std::string skin = visualizertest::containerSkin;
        skin.replace(skin.find(c.hud), 16, "0000000000000077");
        skins->resources["skin_sensor_container.xml"] = skin;
        auto *widget = new TessivoSensorVisualizerWidget(skinContext, viewport, true, false);
        try {
            widget->build();
            ADD_FAILURE() << "built without " << c.hud;
        } catch (const MetaStoreException &exception) {
            EXPECT_EQ(exception.message().toUtf8(), c.message);
        }
        // The readings are subscribed last: a build that stopped early hears none.
        field(30, 0, 40);
        EXPECT_EQ(readOut(), "");
        removeWindow();
        addWindow(320, 480);
    }
}

// ---- threads ----------------------------------------------------------------------------------

// Accelerometer readings at about 1 kHz on a sensor queue of their own, while the main thread
// delivers field readings, presses every button and draws frames: ThreadSanitizer checks the
// hand-over of the modes, readings and compensations and every in-place write.
TEST_F(TessivoSensorVisualizerWidgetTest, SensorQueueReadingsMeetTouchesAndFrames) {
    // Each frame moves the clock on a tenth of a second, so hints show, fade and go while the
    // sensor queue shows new ones.
    testsupport::ScopedFrozenClock clock(1'700'000'000.0);
    TessivoSensorVisualizerWidget &widget = build(true, true);
    const VisualizerState areas = widget.getState();
    drawFrame();
    std::atomic<bool> running{true};
    std::atomic<int> readings{0};
    std::thread sensorQueue([&] {
        for (int i = 0; running; ++i) {
            const float angle = static_cast<float>(i) * 0.01f;
            accelerate(std::sin(angle), -std::cos(angle), 0.2f);
            ++readings;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (readings == 0) {
        std::this_thread::yield();
    }

    const MButtonHandler buttons[] = {areas.subModeArea, areas.modeArea, areas.holdArea};
    for (int i = 0; i < 400; ++i) {
        field(30.0f + static_cast<float>(i % 7), -10.0f, -40.0f);
        if (i % 5 == 0) {
            tap(buttons[(i / 5) % 3]);
        } else if (i % 5 == 2) {
            // Holding the sub-mode button zeroes a relative mode at every reading.
            const MButtonHandler &held = areas.subModeArea;
            touch(16, {{(held.x + 0.01f) * 320, (held.y + 0.01f) * 480}});
        } else if (i % 5 == 3) {
            touch(64, {{0, 0}});
        }
        MClock::step(0.1);
        drawFrame();
        readOut();
        hint();
    }
    running = false;
    sensorQueue.join();
}

} // namespace
