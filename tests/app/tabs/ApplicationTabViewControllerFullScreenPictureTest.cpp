// The picture of a magnetometer tab in full screen with its overlay shown, drawn headless as the
// program draws it: the instrument from the bundle's own skins in the tab's scene window, the
// window's tree composited with the bars and the overlay, on a frozen clock with set readings.
// Compared with the reference picture in reference/, with probes derived from the geometry: the
// instrument covers the bars' places, and the overlay's corner icon shows in the key window's
// top-left corner.
#include "app/instrument/ZelvoraApplication.h"
#include "app/tabs/ApplicationTabViewController.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/app/tabs/CommonBundle.h"
#include "tests/app/tabs/TabsFixture.h"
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
constexpr Size windowSize{320, 480};

class FullScreenPictureTest : public testsupport::LocationSensorFixture {
protected:
    FullScreenPictureTest()
        : LocationSensorFixture({std::make_shared<vorlund::sensor::AccelerometerInput>(),
                                 std::make_shared<vorlund::sensor::MagneticFieldInput>()}) {
        preferences(); // the storage-free device, before the application asks for one
        gl.device().setDepthBufferEnabled(true);
        if (window) {
            window->setAnimator(&animator);
            application.addWindow(*window);
            application.makeKeyAndVisible(*window);
        }
        auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
        allocator->setApplicationCreator(
            [](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
               vorlund::Reference sceneWindow, View *) -> vorlund::MApplication * {
                return new ZelvoraApplication(context, sceneWindow);
            });
        tab->setTabViewAllocator(allocator);
        tab->setEarlyReleaseContent(true);
    }
    ~FullScreenPictureTest() override {
        if (window) {
            window->setRootViewController(nullptr);
            application.removeWindow(*window);
        }
    }

    RgbaImage frame() {
        animator.step();
        return testsupport::drawnFrame(*window, now);
    }
    void advanceTo(double time) {
        now = time;
        loop.runOnce();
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
    double now = 10;
    platform::RunLoop loop{[this] { return now; }};
    ViewAnimator animator{[this] { return now; }};
    platform::NotificationCenterImpl center;
    Application application{center, [](bool) {}};
    Screen screen{windowSize, 1};
    std::unique_ptr<Window> window = testsupport::openOffscreenWindow(windowSize);
    std::shared_ptr<StatusBar> statusBar = std::make_shared<StatusBar>(nullptr);
    tabstest::ScopedTabEnvironment environment{
        {&application, &screen, statusBar.get(), nullptr, &loop, &center}};
    std::shared_ptr<ApplicationTabViewController> tab =
        std::make_shared<ApplicationTabViewController>();
    std::shared_ptr<NavigationController> navigation = std::make_shared<NavigationController>(tab);
    std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
};

TEST_F(FullScreenPictureTest, AMagnetometerTabInFullScreenWithItsOverlayShown) {
    ASSERT_TRUE(window);
    window->setRootViewController(tabs);
    tabs->setViewControllers({navigation});
    statusBar->setFrame({{0, 0}, {windowSize.width, StatusBar::height}});
    window->rootView()->addSubview(statusBar);
    frame();
    field(20, 25, -30);

    tab->toggleFullScreen();
    advanceTo(now + 0.5);
    window->rootView()->hitTest({160, 300}); // a touch on the instrument wakes the overlay
    advanceTo(now + 0.0101);
    advanceTo(now + 0.4001);
    // The needle turns and fades in on the framework clock, stepped after each drawn frame.
    vorlund::MClock::step(0.5);
    frame();
    const RgbaImage picture = frame();
    ASSERT_TRUE(
        testsupport::matchesReference(picture, referenceFolder, "tab_full_screen_overlay.png"));

    // The overlay's icon, 30 points wide, centred in the 100-point corner: a white stroke of its
    // top-left bracket at (35 + 5, 35 + 10.5), and the dark disc at its centre.
    const RgbaImage::Pixel stroke = picture.pixel(40, 45);
    EXPECT_GT(stroke.red, 200);
    EXPECT_GT(stroke.green, 200);
    // The instrument's background, not the bars, at the top and the bottom of the window.
    const RgbaImage::Pixel top = picture.pixel(160, 30);
    const RgbaImage::Pixel bottom = picture.pixel(160, 470);
    EXPECT_PRED2(testsupport::closeTo, top, bottom);
}

} // namespace
