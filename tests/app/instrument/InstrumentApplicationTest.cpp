// The magnetometer and acceleration applications in a real scene: what their start builds in a
// window (fonts once, the head-up strip sized by the window's density, the instrument, the
// background when a skin has its texture), the hint's scale across layouts, and the end of a
// window: the application stops once and nothing of it or its widgets stays behind.
#include "app/instrument/InstrumentPreferences.h"
#include "app/instrument/InstrumentScene.h"
#include "app/instrument/KantrelApplication.h"
#include "app/instrument/ZelvoraApplication.h"
#include "tests/app/instrument/VisualizerFixture.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLLight.h"
#include "vorlund/framework/opengl/GLLighting.h"
#include "vorlund/framework/opengl/GLNormals.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using testsupport::RecordingSensorDriver;
using visualizertest::SkinContext;

namespace {

// The head-up-display skin as the application reads it, under its own viewport.
const char *const headUpSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLView _id="5e0002">
        <GLContainer _id="e4a1408a2324bc56" color="0">
            <GLText _id="a4d911f3c11c306c" sy="0.5" textBuffer="@b6d2815c54e35037:GLTextBuffer#887d8a2c677f6eee"/>
        </GLContainer>
    </GLView>
</MetaStore>)";
// Each font resource is a store of one GLTextBuffer under the same modelId as the head-up skin;
// the tests look only at how often each file is opened and whether the second one's object exists
// in the scene.
const char *const firstFont = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLTextBuffer _id="887d8a2c677f6eee"/>
</MetaStore>)";
const char *const secondFont = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLTextBuffer _id="ea8918c7e8db2fba"/>
</MetaStore>)";
// A container skin that also brings the background texture.
std::string withBackground(std::string skin) {
    // The texture goes in just before the first "<GLView", so it lands inside the MetaStore root
    // ahead of the view; std::string::insert throws std::out_of_range if the skin has no GLView,
    // because find then returns npos.
    skin.insert(skin.find("<GLView"),
                R"(<GLTexture _id="e0a0579b0acb0dd1" width="64" height="32" pixelFormat="1"/>)");
    return skin;
}

// Counts its stops, as the base's objectRemoved calls them.
template <class Application> class CountingApplication : public Application {
public:
    // The counter is held by reference, so the int the test passes must outlive the application;
    // start forwards its extra arguments as lvalue references, which lets a test's local count
    // bind here.
    CountingApplication(const MSimpleSharedPointer<MApplicationContext> &context,
                        const Reference &window, int &stops)
        : Application(context, window), _stops(stops) {}
    // Counting comes before the base's stop, so every call is counted, including one the base
    // might end early.
    void stop() override {
        ++_stops;
        Application::stop();
    }

private:
    int &_stops;
};

// The fixture's sensor side offers an accelerometer and a magnetic-field input, which the stop
// test expects to be stopped in that order.
class InstrumentApplicationTest : public testsupport::LocationSensorFixture {
protected:
    InstrumentApplicationTest()
        : LocationSensorFixture({std::make_shared<sensor::AccelerometerInput>(),
                                 std::make_shared<sensor::MagneticFieldInput>()}) {
        // The resources must be in place before any start, which reads them; SkinContext also
        // counts each open in its opened map, which the font and head-up tests compare against 1.
        skins->resources["zelvora_font.xml"] = firstFont;
        skins->resources["DialogFont20.xml"] = secondFont;
        skins->resources["skin_hud_container.xml"] = headUpSkin;
    }

    // Windows still open end as the shell ends them, which deletes their applications.
    ~InstrumentApplicationTest() override {
        // The get check skips windows a test has already removed, so no window is removed twice.
        for (const Reference &window : _windows) {
            if (gl.store().get(window)) {
                gl.store().remove(window);
            }
        }
    }

    // Both densities take the one yppi value, and every window is recorded so the destructor can
    // end it.
    Reference addWindow(int32_t width, int32_t height, float yppi) {
        const Reference window = gl.add<GLWindow>(gl.contextReference(), [&](GLWindow &w) {
                                       w.width = width;
                                       w.height = height;
                                       w.xppi = yppi;
                                       w.yppi = yppi;
                                   }).getReference();
        _windows.push_back(window);
        return window;
    }
    // Made and started as the application view does, for a window already committed.
    template <class Application = ZelvoraApplication, class... Extra>
    Application &start(const Reference &window, Extra &...extra) {
        // Nothing here deletes the application: the tests leave that to removing its window,
        // either in the test or in the fixture's destructor.
        auto *application = new Application(context, window, extra...);
        application->start();
        return *application;
    }
    // Only the size changes, so the density stays; putting the GLWindow back is the change the
    // tests expect the application to hear and lay out again.
    void resize(const Reference &window, int32_t width, int32_t height) {
        GLWindow stored = scene<GLWindow>(window);
        stored.width = width;
        stored.height = height;
        gl.store().put(stored);
    }
    template <class T> T scene(const Reference &reference) {
        T object;
        gl.store().get(reference, object);
        return object;
    }
    // Where the window's viewports are, in the order of z.
    struct Placed {
        int32_t x, y, width, height, z;
    };
    // The sort by z makes front() the lowest viewport, which is the background at -10000 whenever
    // that viewport exists.
    std::vector<Placed> viewportsOf(const Reference &window) {
        const MetaObjectList found = gl.store().query(window, GLViewport::vocabulary.type, true,
                                                      MCriterionTrue(), 0, -1, MStringCRef());
        std::vector<Placed> viewports;
        for (const auto &object : *found) {
            const auto &viewport = static_cast<const GLViewport &>(*object);
            viewports.push_back(
                {viewport.x, viewport.y, viewport.width, viewport.height, viewport.z});
        }
        // Viewports with equal z keep no defined order among themselves.
        std::ranges::sort(viewports, {}, &Placed::z);
        return viewports;
    }
    float hintScale() { return scene<GLText>(VisualizerSkin::hintText()).sx; }
    // Sums one count per type, so the result says only how many objects there are in total, not of
    // which classes.
    static int32_t objectsOf(MetaObjectStore &in, std::initializer_list<const Reference *> types) {
        int32_t objects = 0;
        for (const Reference *type : types) {
            objects += in.count(Reference(), *type, false, MCriterionTrue());
        }
        return objects;
    }
    // The objects of every class an instrument's scene holds.
    int32_t sceneObjects() {
        // These fourteen classes are the ones the open-and-close test compares before and after
        // its cycles.
        return objectsOf(gl.store(),
                         {&GLWindow::vocabulary.type, &GLViewport::vocabulary.type,
                          &GLView::vocabulary.type, &GLContainer::vocabulary.type,
                          &GLText::vocabulary.type, &GLDrawArrays::vocabulary.type,
                          &GLDrawElements::vocabulary.type, &GLVertices::vocabulary.type,
                          &GLNormals::vocabulary.type, &GLIndices::vocabulary.type,
                          &GLTexture::vocabulary.type, &GLTextBuffer::vocabulary.type,
                          &GLLighting::vocabulary.type, &GLLight::vocabulary.type});
    }
    // Readings live in the sensor store, not in the GL store, so they are counted apart from the
    // scene.
    int32_t readingObjects() {
        return objectsOf(*store, {&sensor::Accelerometer::vocabulary.type,
                                  &sensor::MagneticField::vocabulary.type});
    }

    testsupport::ScopedOpenGLDevice gl;
    // The same SkinContext is reached both as the application context and directly, so tests can
    // set resources and read the open counts.
    MSimpleSharedPointer<SkinContext> skins{new SkinContext};
    MSimpleSharedPointer<MApplicationContext> context{skins};

private:
    std::vector<Reference> _windows;
};

// ---- start ---------------------------------------------------------------------------------

TEST_F(InstrumentApplicationTest, HeadUpStripIsSizedByTheWindowsDensity) {
    struct Case {
        float yppi;
        // With yppi 132 the quotient is 2640 / 163 ≈ 16.2, and the expected 16 shows the fraction
        // is dropped.
        int32_t height; // yppi × 20 / 163
        int32_t width;
    };
    // The widths differ from case to case to show the strip's width follows the window, not the
    // density.
    for (const Case &c : {Case{326, 40, 640}, Case{163, 20, 320}, Case{132, 16, 768}}) {
        SCOPED_TRACE(c.yppi);
        const Reference window = addWindow(c.width, 960, c.yppi);
        start(window);
        const auto headUp = scene<GLViewport>(InstrumentScene::headUpViewport());
        EXPECT_EQ(headUp.height, c.height);
        EXPECT_EQ(headUp.width, c.width);
        // The top margin, yppi × 10 / 163, is the strip's middle: the strip starts at the top.
        EXPECT_EQ(headUp.y, 0);
        EXPECT_EQ(headUp.x, 0);
        // Each case removes its window before the next one starts, so only one application runs at
        // a time.
        gl.store().remove(window);
    }
}

TEST_F(InstrumentApplicationTest, HintKeepsItsPhysicalSizeAcrossLayouts) {
    // 326 × 6400 × 20 / 30 / 163 / 640 = 40 / 3.
    EXPECT_FLOAT_EQ(InstrumentScene::hintScale(326, 640), 13.333333f);
    const Reference window = addWindow(640, 960, 326);
    start(window);
    EXPECT_FLOAT_EQ(hintScale(), 13.333333f);
    // sy keeps the skin's 0.5: the layout scales only sx.
    EXPECT_FLOAT_EQ(scene<GLText>(VisualizerSkin::hintText()).sy, 0.5f);

    // The window's layout places the strip again; the application hears that one change.
    resize(window, 320, 480);
    EXPECT_EQ(scene<GLViewport>(InstrumentScene::headUpViewport()).width, 320);
    // The density stays at 326 and the width halves to 320, so 326 × 6400 × 20 / 30 / 163 / 320
    // gives 80 / 3.
    EXPECT_FLOAT_EQ(hintScale(), 26.666666f);
    EXPECT_FLOAT_EQ(scene<GLText>(VisualizerSkin::hintText()).sy, 0.5f);
}

TEST_F(InstrumentApplicationTest, FontsAreReadOncePerProcess) {
    const Reference first = addWindow(320, 480, 163);
    start(first);
    EXPECT_EQ(skins->opened["zelvora_font.xml"], 1);
    EXPECT_EQ(skins->opened["DialogFont20.xml"], 1);
    // The second font's object stays in the scene after its window is gone, which is why the next
    // application need not open either file again.
    EXPECT_TRUE(gl.store().get(InstrumentScene::secondFont()));
    gl.store().remove(first);

    start<KantrelApplication>(addWindow(320, 480, 163));
    EXPECT_EQ(skins->opened["zelvora_font.xml"], 1);
    EXPECT_EQ(skins->opened["DialogFont20.xml"], 1);
}

TEST_F(InstrumentApplicationTest, BackgroundViewportOnlyWithItsTexture) {
    // In the false pass the container resource is left as SkinContext provides it; the true pass
    // replaces it with a copy that carries the texture.
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        if (background) {
            skins->resources["skin_sensor_container.xml"] =
                withBackground(visualizertest::containerSkin);
        }
        const Reference window = addWindow(320, 480, 163);
        start(window);
        std::vector<int32_t> order;
        for (const Placed &viewport : viewportsOf(window)) {
            order.push_back(viewport.z);
        }
        const std::vector<int32_t> expected =
            background ? std::vector<int32_t>{-10000, 50, 60} : std::vector<int32_t>{50, 60};
        EXPECT_EQ(order, expected);
        if (background) {
            const Placed behind = viewportsOf(window).front();
            // The background covers the whole 320 × 480 window.
            EXPECT_EQ(behind.width, 320);
            EXPECT_EQ(behind.height, 480);
        }
        gl.store().remove(window);
    }
}

TEST_F(InstrumentApplicationTest, AWindowWithoutSizeIsLaidOutAtItsFirstSize) {
    skins->resources["skin_sensor_container.xml"] = withBackground(visualizertest::containerSkin);
    const Reference window = addWindow(0, 0, 163);
    start(window);
    Placed behind = viewportsOf(window).front();
    ASSERT_EQ(behind.z, -10000);
    // A window of size 0 × 0 is laid out at 100 × 100 until it gets a real size.
    EXPECT_EQ(behind.width, 100);
    EXPECT_EQ(behind.height, 100);

    resize(window, 320, 480);
    behind = viewportsOf(window).front();
    EXPECT_EQ(behind.width, 320);
    EXPECT_EQ(behind.height, 480);
    // The instrument keeps its 364 / 320 proportions inside the window.
    const Placed instrument = viewportsOf(window)[1];
    EXPECT_EQ(instrument.width, 320);
    EXPECT_EQ(instrument.height, 364);
}

TEST_F(InstrumentApplicationTest, ASecondWindowSharesTheFirstOnesHeadUpDisplay) {
    start(addWindow(320, 480, 163));
    const Reference second = addWindow(320, 480, 163);
    start<KantrelApplication>(second);
    // The first window's start opened the head-up skin; the second start reads it no more, and its
    // window gets only the one viewport at z 50.
    EXPECT_EQ(skins->opened["skin_hud_container.xml"], 1);
    ASSERT_EQ(viewportsOf(second).size(), 1u);
    EXPECT_EQ(viewportsOf(second).front().z, 50);
}

// ---- the two presentations and the end of a window ---------------------------------------

TEST_F(InstrumentApplicationTest, EachApplicationAsksForItsPresentation) {
    struct Case {
        bool magnetometer;
        MUniqueId modePreference;
        int32_t mode; // of a fresh installation
    };
    for (const Case &c : {Case{true, InstrumentPreferences::magnetometerMode, 0},
                          Case{false, InstrumentPreferences::accelerationMode, 2}}) {
        SCOPED_TRACE(c.magnetometer);
        const Reference window = addWindow(320, 480, 163);
        // The cast gives both branches of the conditional the type MApplication&, since the two
        // applications differ in type.
        MApplication &application =
            c.magnetometer ? static_cast<MApplication &>(start<ZelvoraApplication>(window))
                           : start<KantrelApplication>(window);
        EXPECT_TRUE(application.isRunning());
        // The fallback of -1 is outside both expected modes, so a preference that was never
        // written makes the check fail.
        EXPECT_EQ(preferences().getPreference(c.modePreference, MValue(int32_t{-1})).getInteger(),
                  c.mode);
        gl.store().remove(window);
    }
}

TEST_F(InstrumentApplicationTest, RemovingTheWindowStopsOnceAndLeavesNothing) {
    using Log = std::vector<RecordingSensorDriver::Entry>;
    for (const bool magnetometer : {true, false}) {
        SCOPED_TRACE(magnetometer);
        int stops = 0;
        const Reference window = addWindow(320, 480, 163);
        if (magnetometer) {
            start<CountingApplication<ZelvoraApplication>>(window, stops);
        } else {
            start<CountingApplication<KantrelApplication>>(window, stops);
        }
        // Clearing the log here drops the entries from start, so the comparison below sees only
        // what the window's removal caused.
        recorder->takeLog();
        gl.store().remove(window);
        EXPECT_EQ(stops, 1);
        const auto &accelerometer = recorder->input(sensor::AccelerometerInput::vocabulary.type);
        const auto &magnetometerInput =
            recorder->input(sensor::MagneticFieldInput::vocabulary.type);
        // The expected log holds exactly two entries, accelerometer first, so an input stopped
        // twice or in the other order fails.
        EXPECT_EQ(recorder->takeLog(),
                  (Log{{"stopUpdatingAccelerometer", accelerometer.instanceId},
                       {"stopUpdatingMagneticField", magnetometerInput.instanceId}}));
        EXPECT_EQ(readingObjects(), 0);
        // Nothing registered is left to call: readings reach nobody (AddressSanitizer would
        // see a deleted widget or application called).
        sensor::MagneticField reading;
        reading.x = 30;
        // Feeding a reading after the removal exercises any callback still registered; with none
        // left, it goes nowhere.
        device->updateSensorInput(magnetometerInput, reading, false, false);
    }
}

TEST_F(InstrumentApplicationTest, OpenAndCloseCyclesLeaveTheStoresAsTheyWere) {
    // The fonts and the context skin stay for the process: the first window brings them.
    const Reference first = addWindow(320, 480, 163);
    start(first);
    gl.store().remove(first);
    // The baseline is taken after the first window has already ended, so the fonts and context
    // skin it brought are counted in it.
    const int32_t scene = sceneObjects();
    ASSERT_GT(scene, 0);
    // Alternating the two applications over 50 cycles means a single object left behind per window
    // would show up as a difference of at least 25.
    for (int cycle = 0; cycle < 50; ++cycle) {
        const Reference window = addWindow(320, 480, 163);
        if (cycle % 2 == 0) {
            start<ZelvoraApplication>(window);
        } else {
            start<KantrelApplication>(window);
        }
        gl.store().remove(window);
    }
    EXPECT_EQ(sceneObjects(), scene);
    EXPECT_EQ(readingObjects(), 0);
}

} // namespace
