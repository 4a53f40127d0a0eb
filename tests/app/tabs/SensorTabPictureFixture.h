// A magnetometer tab drawn headless as the program draws it: the instrument from the bundle's
// own skins in the tab's scene window, shown as the shell shows it (ShownTab) in an offscreen
// window whose tree is composited with the bars, on a frozen clock and a stepped run loop and
// animator, with readings set by the test.
#pragma once

#include "app/instrument/ZelvoraApplication.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "tests/app/tabs/CommonBundle.h"
#include "tests/app/tabs/ShownTab.h"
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
using platform::ui::View;

inline const std::filesystem::path referenceFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/app/tabs/reference";

class SensorTabPictureFixture : public testsupport::LocationSensorFixture, protected ShownTab {
protected:
    SensorTabPictureFixture()
        : LocationSensorFixture({std::make_shared<vorlund::sensor::AccelerometerInput>(),
                                 std::make_shared<vorlund::sensor::MagneticFieldInput>()}),
          ShownTab(testsupport::openOffscreenWindow(windowSize)) {
        preferences(); // the storage-free device, before the application asks for one
        gl.device().setDepthBufferEnabled(true);
        auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
        allocator->setApplicationCreator(
            [](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
               vorlund::Reference sceneWindow, View *) -> vorlund::MApplication * {
                return new ZelvoraApplication(context, sceneWindow);
            });
        tab->setTabViewAllocator(allocator);
        tab->setEarlyReleaseContent(true);
    }
    // The tab lets its scene window go while the OpenGL device is still there.
    ~SensorTabPictureFixture() override { window.setRootViewController(nullptr); }

    // The tab shown in the window with the status bar over it, and a first frame drawn.
    void showTab() {
        ShownTab::showTab();
        frame();
    }
    RgbaImage frame() {
        animator.step();
        return testsupport::drawnFrame(window, now);
    }
    void advanceTo(double time) {
        ShownTab::advanceTo(time);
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
};

} // namespace tabstest
