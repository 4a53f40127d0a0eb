// The picture of a magnetometer tab in full screen with its overlay shown, drawn headless as the
// program draws it: the instrument from the bundle's own skins in the tab's scene window, the
// window's tree composited with the bars and the overlay, on a frozen clock with set readings.
// Compared with the reference picture in reference/, with probes derived from the geometry: the
// instrument covers the bars' places, and the overlay's corner icon shows in the key window's
// top-left corner.
#include "app/instrument/ZelvoraApplication.h"
#include "app/tabs/ApplicationTabViewController.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "tests/app/tabs/CommonBundle.h"
#include "tests/app/tabs/ShownTab.h"
#include "tests/support/LocationSensorFixture.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedFrozenClock.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace platform::ui;
using platform::RgbaImage;

namespace {

const std::filesystem::path referenceFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/app/tabs/reference";

class FullScreenPictureTest : public testsupport::LocationSensorFixture {
protected:
    FullScreenPictureTest()
        : LocationSensorFixture({std::make_shared<vorlund::sensor::AccelerometerInput>(),
                                 std::make_shared<vorlund::sensor::MagneticFieldInput>()}) {
        preferences(); // the storage-free device, before the application asks for one
        gl.device().setDepthBufferEnabled(true);
        auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
        allocator->setApplicationCreator(
            [](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
               vorlund::Reference sceneWindow, View *) -> vorlund::MApplication * {
                return new ZelvoraApplication(context, sceneWindow);
            });
        shown.tab->setTabViewAllocator(allocator);
        shown.tab->setEarlyReleaseContent(true);
    }

    // One frame of the window at the present time, as the window shows it.
    RgbaImage frame() {
        shown.animator.step();
        return testsupport::drawnFrame(shown.window, shown.now);
    }
    void advanceTo(double time) {
        shown.advanceTo(time);
        frame();
    }
    void field(float x, float y, float z) {
        vorlund::sensor::MagneticField reading;
        reading.x = x;
        reading.y = y;
        reading.z = z;
        device->updateSensorInput(
            recorder->input(vorlund::sensor::MagneticFieldInput::vocabulary.type), reading, false,
            false);
    }

    testsupport::ScopedEnvironment language{{"LANGUAGE", "en"}, {"LC_ALL", nullptr}};
    testsupport::ScopedFrozenClock clock{1'700'000'000.0};
    testsupport::ScopedOpenGLDevice gl;
    // After the device: the tab's scene window leaves the store before the device goes.
    tabstest::ShownTab shown{testsupport::openOffscreenWindow(tabstest::ShownTab::windowSize)};
};

TEST_F(FullScreenPictureTest, AMagnetometerTabInFullScreenWithItsOverlayShown) {
    ASSERT_NE(shown.window.surface(), nullptr);
    shown.showTab();
    frame();
    field(20, 25, -30);

    shown.toggle();
    frame();
    shown.touchContent(); // a touch on the instrument wakes the overlay
    advanceTo(shown.now + 0.0101);
    advanceTo(shown.now + 0.4001);
    // The needle turns and fades in on the framework clock, stepped after each drawn frame.
    vorlund::MClock::step(0.5);
    frame();
    const RgbaImage picture = frame();
    ASSERT_TRUE(
        testsupport::matchesReference(picture, referenceFolder, "tab_full_screen_overlay.png"));

    // The overlay's icon, 30 points wide, centred in the 100-point corner: a white stroke of its
    // top-left bracket at (35 + 5, 35 + 10.5).
    const RgbaImage::Pixel stroke = picture.pixel(40, 45);
    EXPECT_GT(stroke.red, 200);
    EXPECT_GT(stroke.green, 200);
    // The instrument's background, not the bars, at the top and the bottom of the window.
    EXPECT_PRED2(testsupport::closeTo, picture.pixel(160, 30), picture.pixel(160, 470));
}

} // namespace
