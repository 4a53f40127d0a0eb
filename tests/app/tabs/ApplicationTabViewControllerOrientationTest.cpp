// The tab's interface orientation: the preference value written for each orientation, the
// orientations a tab allows by lock, recorded orientation and full screen, and the re-check
// that compares the device with the interface by the platform's own pairing.
#include "app/tabs/ApplicationTabViewController.h"

#include "platform/foundation/PlistUserDefaults.h"
#include "tests/app/tabs/TabControllerFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/framework/sensor/SensorPreferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using platform::ui::DeviceOrientation;
using platform::ui::InterfaceOrientation;
using vorlund::MValue;

namespace {

constexpr const char *orientationLockKey = "e61a27fe02958bf3";
// What no tab writes, to see whether one wrote.
constexpr int32_t untouched = 7;

class ApplicationTabViewControllerOrientationTest : public tabstest::TabControllerFixture {
protected:
    // The user defaults (where the orientation lock is) live in a folder of the suite's own.
    static void SetUpTestSuite() {
        folder = std::make_unique<testsupport::TemporaryFolder>();
        environment = std::make_unique<testsupport::ScopedEnvironment>(
            std::initializer_list<std::pair<const char *, const char *>>{
                {"XDG_CONFIG_HOME", folder->path().c_str()}});
    }
    static void TearDownTestSuite() {
        environment.reset();
        folder.reset();
    }
    ApplicationTabViewControllerOrientationTest() { setLock(false); }
    ~ApplicationTabViewControllerOrientationTest() override { setLock(false); }

    static void setLock(bool locked) {
        platform::PlistUserDefaults::standard().setBool(orientationLockKey, locked);
    }
    int32_t storedOrientation() {
        return preferences()
            .getPreference(vorlund::sensor::SensorPreferences::interfaceOrientation,
                           MValue(int32_t{-1}))
            .getInteger();
    }
    void storeUntouched() {
        setPreference(vorlund::sensor::SensorPreferences::interfaceOrientation, MValue(untouched));
    }
    void hold(DeviceOrientation device) {
        screen.setDeviceOrientation(device);
        window.attemptRotationToDeviceOrientation();
    }

    static inline std::unique_ptr<testsupport::TemporaryFolder> folder;
    static inline std::unique_ptr<testsupport::ScopedEnvironment> environment;
};

TEST_F(ApplicationTabViewControllerOrientationTest, StoresTheTurnTheSensorsUndo) {
    struct Case {
        bool adjust;
        int orientation;
        int32_t stored;
    };
    const Case cases[] = {
        {true, 1, 0},
        {true, 2, 3},
        {true, 3, 2},
        {true, 4, 1},
        // No orientation: nothing written.
        {true, 0, untouched},
        {true, 5, untouched},
        // A tab that does not adjust always writes portrait.
        {false, 4, 0},
        {false, 0, 0},
    };
    const auto tab = std::make_shared<ApplicationTabViewController>();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.adjust << " " << c.orientation);
        storeUntouched();
        tab->setAdjustSensorValuesToInterfaceOrientation(c.adjust);
        tab->updateInterfaceOrientation(c.orientation);
        EXPECT_EQ(storedOrientation(), c.stored);
    }
}

TEST_F(ApplicationTabViewControllerOrientationTest, AppearingAndRotatingWriteTheOrientation) {
    storeUntouched();
    show({sensorTab(true)});
    EXPECT_EQ(storedOrientation(), 0);

    struct Step {
        DeviceOrientation device;
        int32_t stored;
        int recorded;
    };
    // A device on its left side shows the interface landscape right (3).
    for (const Step &step : {Step{DeviceOrientation::landscapeLeft, 2, 3},
                             Step{DeviceOrientation::landscapeRight, 1, 4},
                             Step{DeviceOrientation::portraitUpsideDown, 3, 2},
                             Step{DeviceOrientation::portrait, 0, 1}}) {
        SCOPED_TRACE(static_cast<int>(step.device));
        hold(step.device);
        EXPECT_EQ(storedOrientation(), step.stored);
        EXPECT_EQ(record.orientation, step.recorded);
    }
}

TEST_F(ApplicationTabViewControllerOrientationTest, LockAndFullScreenKeepTheRecordedOrientation) {
    struct Case {
        bool lock;
        int recorded;
        bool fullScreen;
        unsigned mask;
    };
    const Case cases[] = {
        {false, -1, false, 30}, {false, 4, false, 30}, {true, 4, false, 16}, {true, -1, false, 30},
        {false, 4, true, 16},   {false, -1, true, 30}, {true, 1, true, 2},   {true, -1, true, 30},
    };
    const auto tab = std::make_shared<ApplicationTabViewController>();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lock << " " << c.recorded << " " << c.fullScreen);
        setLock(c.lock);
        record.orientation = c.recorded;
        tab->setFullscreen(c.fullScreen);
        EXPECT_EQ(tab->supportedInterfaceOrientations(), c.mask);
    }
}

TEST_F(ApplicationTabViewControllerOrientationTest, RecheckComparesByThePlatformsPairing) {
    int posted = 0;
    const auto token =
        center.addObserver(platform::ui::Screen::deviceOrientationDidChangeNotification,
                           [&](const platform::Notification &) { ++posted; });
    const auto tab = sensorTab(true);
    show({tab});

    struct Case {
        DeviceOrientation device;
        std::optional<int> onlyAllowed; // the recorded orientation under the lock
        InterfaceOrientation interface;
        bool needed;
    };
    const Case cases[] = {
        // Landscape left held, landscape right shown: the platform's pairing, nothing to do.
        {DeviceOrientation::landscapeLeft, std::nullopt, InterfaceOrientation::landscapeRight,
         false},
        // Held landscape left while the lock keeps landscape left: a true mismatch.
        {DeviceOrientation::landscapeLeft, 4, InterfaceOrientation::landscapeLeft, true},
        {DeviceOrientation::faceUp, 4, InterfaceOrientation::landscapeLeft, false},
        {DeviceOrientation::portrait, std::nullopt, InterfaceOrientation::portrait, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.device));
        setLock(c.onlyAllowed.has_value());
        record.orientation = c.onlyAllowed.value_or(-1);
        hold(c.device);
        // A rotation records its target; the lock case keeps its own record.
        record.orientation = c.onlyAllowed.value_or(-1);
        hold(c.device);
        ASSERT_EQ(window.interfaceOrientation(), c.interface);
        EXPECT_EQ(tab->needRotateOrientation(), c.needed);
        posted = 0;
        tab->recheckOrientation();
        EXPECT_EQ(posted, c.needed ? 1 : 0);
    }
    center.removeObserver(token);
}

} // namespace
