// The scene the instrument widget is tested in: the process-wide OpenGL device with a window and
// the instrument's viewport, the head-up-display viewport with the hint, the process-wide sensor
// device over a recording driver with an accelerometer and a magnetic-field input, storage-free
// preferences, and a context that serves small skins holding the objects the widget finds by
// identifier (counting how often each is opened) and records the texts it is asked to localize.
#pragma once

#include "app/instrument/TessivoPointerWidget.h"
#include "app/instrument/TessivoSensorVisualizerWidget.h"
#include "app/instrument/VisualizerSkin.h"
#include "tests/support/HeadlessWindowFrames.h"
#include "tests/support/LocationSensorFixture.h"
#include "tests/support/ScopedFrozenClock.h"
#include "tests/support/ScopedOpenGLDevice.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/xml/MXMLReader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace visualizertest {

// The objects of the two skins with the identifiers the widget looks for; the highlights start
// transparent, as the real skin's do. The texts have a font (without glyphs), as every text of
// the real skins has.
inline const char *const contextSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLTextBuffer _id="887d8a2c677f6eee"/>
    <GLTexture _id="fa6436eafa39ff8b"/>
    <GLTexture _id="fa7bd40b9b4c8d92"/>
    <GLTexture _id="ccea9b7d5c3e7f00"/>
    <GLTexture _id="d881d71678031fc0"/>
    <GLTexture _id="a2e192db25a92f7d"/>
    <GLTexture _id="d85de4d605ae577e"/>
</MetaStore>)";
inline const char *const containerSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLView _id="5e0001">
        <GLText _id="aac895a872abbcd7" textBuffer="@b6d2815c54e35037:GLTextBuffer#887d8a2c677f6eee"/>
        <GLDrawArrays _id="98b37fb93853a441" color="0"/>
        <GLDrawArrays _id="9c649b52192f98af" color="0"/>
        <GLDrawArrays _id="d27d1aa1b39b8e2b" color="0"/>
        <GLDrawArrays _id="c4497a01ce6ab9af"/>
        <GLDrawArrays _id="fe8df22d9ef9fa82"/>
        <GLDrawArrays _id="84d7a47725da3014" color="0"/>
        <GLDrawArrays _id="b81c2903db844d87" color="0"/>
    </GLView>
</MetaStore>)";
// The application's head-up-display skin: the hint group and its text.
inline const char *const hudSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLViewport _id="a2be4fdc4be33aca" z="60" width="320" height="20">
        <GLView _id="5e0002">
            <GLContainer _id="e4a1408a2324bc56" color="0">
                <GLText _id="a4d911f3c11c306c" textBuffer="@b6d2815c54e35037:GLTextBuffer#887d8a2c677f6eee"/>
            </GLContainer>
        </GLView>
    </GLViewport>
</MetaStore>)";

inline vorlund::MSimpleSharedPointer<vorlund::MBufferedInputStream>
streamOf(const std::string &text) {
    return vorlund::MSimpleSharedPointer<vorlund::MBufferedInputStream>(
        new vorlund::MBufferedInputStream(new vorlund::MBufferedInputStreamProviderBytes(
                                              vorlund::MBytesCRef(text.data(), text.size())),
                                          1024));
}

class SkinContext : public testsupport::RecordingApplicationContext {
public:
    vorlund::MSimpleSharedPointer<vorlund::MBufferedInputStream>
    openResource(const vorlund::MStringCRef &name) override {
        const std::string file = name.toUtf8();
        ++opened[file];
        const auto found = resources.find(file);
        return found == resources.end() ? nullptr : streamOf(found->second);
    }
    // The key itself, remembered in the order asked (from any thread).
    vorlund::MStringCRef getLocalizedString(const vorlund::MStringCRef &key) override {
        std::lock_guard lock(_mutex);
        localized.push_back(key.toUtf8());
        return key;
    }
    std::vector<std::string> takeLocalized() {
        std::lock_guard lock(_mutex);
        return std::exchange(localized, {});
    }

    std::map<std::string, std::string> resources{{"skin_sensor_context.xml", contextSkin},
                                                 {"skin_sensor_container.xml", containerSkin}};
    std::map<std::string, int> opened;
    std::vector<std::string> localized;

private:
    std::mutex _mutex;
};

class VisualizerFixture : public testsupport::LocationSensorFixture {
protected:
    explicit VisualizerFixture(testsupport::RecordingSensorDriver::Inputs inputs =
                                   {std::make_shared<vorlund::sensor::AccelerometerInput>(),
                                    std::make_shared<vorlund::sensor::MagneticFieldInput>()})
        : LocationSensorFixture(std::move(inputs)) {
        addWindow(320, 480);
    }
    ~VisualizerFixture() override { removeWindow(); }

    // A window with the instrument's viewport filling it and the head-up-display skin.
    void addWindow(int32_t width, int32_t height, const std::string &headUpSkin = hudSkin) {
        window.assign(gl.add<vorlund::opengl::GLWindow>(gl.contextReference(),
                                                        [&](vorlund::opengl::GLWindow &w) {
                                                            w.width = width;
                                                            w.height = height;
                                                        }));
        viewport.assign(gl.add<vorlund::opengl::GLViewport>(window.getReference(),
                                                            [&](vorlund::opengl::GLViewport &v) {
                                                                v.width = width;
                                                                v.height = height;
                                                            }));
        const auto store = gl.device().getStore();
        const auto transaction = store->createTransaction();
        vorlund::MXMLReader::read(streamOf(headUpSkin).get(), window.getReference(), {}, store,
                                  transaction);
        transaction->commit();
    }
    // Ends the window's life as the shell does: its removal deletes the widgets.
    void removeWindow() {
        if (window.getInstanceId() != 0 && gl.store().get(window.getReference())) {
            gl.store().remove(window.getReference());
        }
    }

    TessivoSensorVisualizerWidget &build(bool showsMagneticField, bool showsAcceleration) {
        auto *widget = new TessivoSensorVisualizerWidget(widgetContext, viewport,
                                                         showsMagneticField, showsAcceleration);
        widget->build();
        return *widget;
    }

    const vorlund::Reference &accelerometerInput() {
        return recorder->input(vorlund::sensor::AccelerometerInput::vocabulary.type);
    }
    const vorlund::Reference &magneticFieldInput() {
        return recorder->input(vorlund::sensor::MagneticFieldInput::vocabulary.type);
    }
    // Readings as the driver hands them to the device, unsmoothed.
    void accelerate(float x, float y, float z) {
        vorlund::sensor::Accelerometer reading;
        reading.x = x;
        reading.y = y;
        reading.z = z;
        device->updateSensorInput(accelerometerInput(), reading, false, false);
    }
    void field(float x, float y, float z) {
        vorlund::sensor::MagneticField reading;
        reading.x = x;
        reading.y = y;
        reading.z = z;
        device->updateSensorInput(magneticFieldInput(), reading, false, false);
    }

    // The stored state of a scene object.
    template <class T> T scene(const vorlund::Reference &reference) {
        T object;
        gl.store().get(reference, object);
        return object;
    }
    std::string readOut() {
        return scene<vorlund::opengl::GLText>(VisualizerSkin::digitalIndicator()).text.toUtf8();
    }
    std::string hint() {
        return scene<vorlund::opengl::GLText>(VisualizerSkin::hintText()).text.toUtf8();
    }
    int64_t colorOf(const vorlund::Reference &component) {
        return scene<vorlund::opengl::GLDrawArrays>(component).color;
    }

    // A touch of one point (window pixels) through the device's dispatch.
    void touch(int32_t eventType, std::vector<std::pair<float, float>> points) {
        vorlund::MSimpleVector<vorlund::opengl::MPosInput> touches;
        for (const auto &[x, y] : points) {
            vorlund::opengl::MPosInput input;
            input.x = x;
            input.y = y;
            touches.push_back(input);
        }
        gl.device().fireMultiTouchEvent(window, touches, eventType,
                                        static_cast<int32_t>(points.size()));
    }
    // A tap in the middle of a hot area of the 320 × 480 instrument.
    void tap(const vorlund::opengl::MButtonHandler &area) {
        const float x = (area.x + area.width / 2) * static_cast<float>(viewport.width);
        const float y = (area.y + area.height / 2) * static_cast<float>(viewport.height);
        touch(16, {{x, y}});
        touch(64, {{x, y}});
    }

    // One frame's animation step at the framework clock's time.
    void frame() {
        gl.device().stepAnimations(scene<vorlund::opengl::GLWindow>(window.getReference()));
    }

    // Where the needle points once its running turn is done (a frame a reading's interval
    // later): its container's matrix carries the needle's axis, the negated second column,
    // which the rotation turns about its axis. In the view, whose y axis points down the screen.
    std::array<float, 3> pointing(const TessivoPointerWidget &needle) {
        vorlund::MClock::step(0.02);
        frame();
        const auto container = scene<vorlund::opengl::GLContainer>(needle.getContainerReference());
        float matrix[16];
        EXPECT_EQ(container.matrix.size(), sizeof matrix);
        std::memcpy(matrix, container.matrix.data(), sizeof matrix);
        const double v[3] = {-matrix[4], -matrix[5], -matrix[6]};
        const double k[3] = {container.rotAxisX, container.rotAxisY, container.rotAxisZ};
        const double angle = container.rotation * std::acos(-1.0) / 180.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                               k[0] * v[1] - k[1] * v[0]};
        std::array<float, 3> turned;
        for (int i = 0; i < 3; ++i) {
            turned[i] = static_cast<float>(v[i] * c + kxv[i] * s + k[i] * kv * (1 - c));
        }
        return turned;
    }
    // The direction a needle shows for a setDirection (x, y, z): the unit vector with y turned
    // down the screen.
    static std::array<float, 3> shown(float x, float y, float z) {
        const float length = std::sqrt(x * x + y * y + z * z);
        return {x / length, -y / length, z / length};
    }
    // The needle's opacity: its container's alpha.
    int64_t alphaOf(const TessivoPointerWidget &needle) {
        return scene<vorlund::opengl::GLContainer>(needle.getContainerReference()).color & 0xff;
    }

    // One whole frame as the frame loop draws it (the window's node held throughout, then the
    // animation steps), into an offscreen framebuffer of the window's size.
    platform::RgbaImage drawFrame() {
        if (!_framesPrepared) {
            const auto stored = scene<vorlund::opengl::GLWindow>(window.getReference());
            _frames.prepare(stored.width, stored.height);
            _framesPrepared = true;
        }
        return _frames.draw(gl.device(), window.getReference());
    }

    static void SetUpTestSuite() { testsupport::HeadlessWindowFrames::openContext(); }
    static void TearDownTestSuite() { testsupport::HeadlessWindowFrames::closeContext(); }

    testsupport::ScopedOpenGLDevice gl;
    vorlund::MSimpleSharedPointer<SkinContext> skins{new SkinContext};
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> skinContext{skins};
    // The context the widgets are built with.
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> widgetContext{skinContext};
    vorlund::opengl::GLWindow window;
    vorlund::opengl::GLViewport viewport;

private:
    testsupport::HeadlessWindowFrames _frames;
    bool _framesPrepared = false;
};

} // namespace visualizertest
