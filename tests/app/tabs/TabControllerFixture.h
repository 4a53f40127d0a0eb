// Tabs as the shell shows them: a key window of 320 × 480 points whose root is a tab bar
// controller with a navigation controller per tab, the tab environment pointing at that
// window, its screen and an orientation record, the process-wide OpenGL device, and the sensor
// device over a recording driver with an accelerometer and a magnetic-field input. The sensor
// tabs run the real instruments over small skins.
#pragma once

#include "app/instrument/KantrelApplication.h"
#include "app/instrument/ZelvoraApplication.h"
#include "app/tabs/ApplicationTabViewController.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "app/tabs/InterfaceOrientationRecord.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/app/instrument/VisualizerFixture.h"
#include "tests/app/tabs/TabsFixture.h"

#include <memory>
#include <vector>

namespace tabstest {

class RecordedOrientation : public InterfaceOrientationRecord {
public:
    int initialInterfaceOrientation() const override { return orientation; }
    void setInitialInterfaceOrientation(int value) override { orientation = value; }
    int orientation = -1;
};

class TabControllerFixture : public testsupport::LocationSensorFixture {
protected:
    TabControllerFixture()
        : LocationSensorFixture({std::make_shared<vorlund::sensor::AccelerometerInput>(),
                                 std::make_shared<vorlund::sensor::MagneticFieldInput>()}) {
        skins->resources["zelvora_font.xml"] = firstFontSkin;
        skins->resources["DialogFont20.xml"] = secondFontSkin;
        skins->resources["skin_hud_container.xml"] = headUpSkin;
        preferences(); // the storage-free device, before any tab asks for one
        application.makeKeyAndVisible(window);
        window.setScreen(&screen);
        gl.store().addStoreListener(windows);
    }
    ~TabControllerFixture() override {
        window.setRootViewController(nullptr);
        application.removeWindow(window);
        gl.store().removeStoreListener(windows);
    }

    // A sensor tab as the shell configures it, whose views' applications are counted.
    std::shared_ptr<ApplicationTabViewController> sensorTab(bool magnetometer) {
        auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
        allocator->setApplicationCreator(
            [this, magnetometer](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext>,
                                 vorlund::Reference window,
                                 platform::ui::View *) -> vorlund::MApplication * {
                ++applicationsMade;
                if (magnetometer) {
                    return new ZelvoraApplication(skinContext, window);
                }
                return new KantrelApplication(skinContext, window);
            });
        auto tab = std::make_shared<ApplicationTabViewController>();
        tab->setEarlyReleaseContent(true);
        tab->setAdjustSensorValuesToInterfaceOrientation(true);
        tab->setTabViewAllocator(std::move(allocator));
        return tab;
    }
    // Shows the tabs, each in a navigation controller, the first one selected.
    void show(const std::vector<std::shared_ptr<ApplicationTabViewController>> &tabs) {
        std::vector<std::shared_ptr<platform::ui::ViewController>> children;
        for (const auto &tab : tabs) {
            children.push_back(std::make_shared<platform::ui::NavigationController>(tab));
        }
        tabBar->setViewControllers(std::move(children));
        window.setRootViewController(tabBar);
        layout();
    }
    void layout() { window.rootView()->layoutIfNeeded(); }
    int32_t readingObjects() {
        return store->count(vorlund::Reference(), vorlund::sensor::Accelerometer::vocabulary.type,
                            false, vorlund::MCriterionTrue()) +
               store->count(vorlund::Reference(), vorlund::sensor::MagneticField::vocabulary.type,
                            false, vorlund::MCriterionTrue());
    }

    static constexpr const char *firstFontSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLTextBuffer _id="887d8a2c677f6eee"/>
</MetaStore>)";
    static constexpr const char *secondFontSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLTextBuffer _id="ea8918c7e8db2fba"/>
</MetaStore>)";
    static constexpr const char *headUpSkin = R"(<MetaStore modelId="b6d2815c54e35037">
    <GLView _id="5e0002">
        <GLContainer _id="e4a1408a2324bc56" color="0">
            <GLText _id="a4d911f3c11c306c" sy="0.5" textBuffer="@b6d2815c54e35037:GLTextBuffer#887d8a2c677f6eee"/>
        </GLContainer>
    </GLView>
</MetaStore>)";

    vorlund::MSimpleSharedPointer<visualizertest::SkinContext> skins{
        new visualizertest::SkinContext};
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> skinContext{skins};
    platform::NotificationCenterImpl center;
    platform::ui::Application application{center, {}};
    platform::ui::Screen screen{{320, 480}, 2};
    RecordedOrientation record;
    ScopedTabEnvironment environment{{&application, &screen, nullptr, &record, nullptr, &center}};
    testsupport::ScopedOpenGLDevice gl;
    vorlund::MSimpleSharedPointer<WindowRecorder> windows{new WindowRecorder};
    platform::ui::Window window{{320, 480}, 2, nullptr};
    std::shared_ptr<platform::ui::TabBarController> tabBar =
        std::make_shared<platform::ui::TabBarController>();
    int applicationsMade = 0;
};

} // namespace tabstest
