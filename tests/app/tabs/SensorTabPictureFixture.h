// A magnetometer tab drawn headless as the program draws it: the instrument from the bundle's
// own skins in the tab's scene window, the window's tree composited with the bars, on a frozen
// clock and a stepped run loop and animator, with readings set by the test.
#pragma once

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
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"

#include <filesystem>
#include <memory>

namespace tabstest {

using platform::RgbaImage;
using platform::ui::Application;
using platform::ui::NavigationController;
using platform::ui::Screen;
using platform::ui::Size;
using platform::ui::StatusBar;
using platform::ui::TabBarController;
using platform::ui::View;
using platform::ui::ViewAnimator;
using platform::ui::Window;

inline const std::filesystem::path referenceFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/app/tabs/reference";
inline constexpr Size windowSize{320, 480};

class SensorTabPictureFixture : public testsupport::LocationSensorFixture {
protected:
    SensorTabPictureFixture()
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
    ~SensorTabPictureFixture() override {
        if (window) {
            window->setRootViewController(nullptr);
            application.removeWindow(*window);
        }
    }

    // The tab shown in the window with the status bar over it, and a first frame drawn.
    void showTab() {
        window->setRootViewController(tabs);
        tabs->setViewControllers({navigation});
        statusBar->setFrame({{0, 0}, {windowSize.width, StatusBar::height}});
        window->rootView()->addSubview(statusBar);
        frame();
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

} // namespace tabstest
