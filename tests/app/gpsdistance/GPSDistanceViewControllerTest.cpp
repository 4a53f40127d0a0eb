// The GPS distance screen on a clock the tests set: counting distance, the fields' texts, the
// stopwatch and its confirmed stop, the built-in test readings, and readings posted from another
// thread.
#include "app/gpsdistance/GPSDistanceViewController.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChoicePanel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestAgainInChild.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>

using platform::ui::Button;

namespace {

// One degree of the equator on the WGS-84 ellipsoid (a·π/180), so that moves along the equator
// have lengths known without the code under test.
const double metresPerDegreeOfEquator = 6378137 * M_PI / 180;

using UserInfo = std::map<std::string, std::string>;

// The shortest text that reads back as the same double, as the broadcast writes numbers.
std::string numberText(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A reading on the equator, x metres east of longitude 0.
UserInfo eastOfOrigin(double metres, double accuracy) {
    return {{"longitude", numberText(metres / metresPerDegreeOfEquator)},
            {"latitude", "0"},
            {"accuracy", numberText(accuracy)},
            {"altitude", "408.2"},
            {"altitudeAccuracy", "9"},
            {"speed", "-1"},
            {"course", "-1"}};
}

// The screen as root of a key window of 320 x 480 points (visible, so it observes), over a run
// loop whose clock the test sets.
class GPSDistanceScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = testsupport::openOffscreenWindow({320, 480});
        ASSERT_TRUE(window);
        application.addWindow(*window);
        application.makeKeyAndVisible(*window);
        screen = std::make_shared<GPSDistanceViewController>(center, loop, application);
        window->setRootViewController(screen);
    }
    void TearDown() override {
        if (window) {
            window->setRootViewController(nullptr);
            application.removeWindow(*window);
        }
    }

    // Posts a reading as the broadcast does and lets the main run loop take it.
    void deliver(const UserInfo &userInfo) {
        center.post({"MGPSNotificationUpdate", {}, userInfo});
        loop.runOnce();
    }
    // Moves the clock on and lets the stopwatch tick.
    void advance(double seconds) {
        now += seconds;
        loop.runOnce();
    }
    void confirmStop(bool confirmed) {
        screen->stopButton().sendActions(Button::touchUpInside);
        platform::ui::ActionSheet *sheet = screen->currentActionSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
        const auto &buttons = sheet->panel()->buttons();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->currentTitle(), "Stop Timer?");
        EXPECT_EQ(buttons[1]->currentTitle(), "Cancel");
        buttons[confirmed ? 0 : 1]->sendActions(Button::touchUpInside);
        EXPECT_FALSE(sheet->isVisible());
    }
    std::string time() const { return screen->timeTextfield().text(); }
    std::string distance() const { return screen->distanceTextfield().text(); }

    double now = 1000;
    platform::RunLoop loop{[this] { return now; }};
    platform::NotificationCenterImpl center;
    platform::ui::Application application{center, [](bool) {}};
    std::unique_ptr<platform::ui::Window> window;
    std::shared_ptr<GPSDistanceViewController> screen;
};

// The test button's presses are counted for the whole process: the test runs in a process of
// its own, whose first press is the first, however often it runs.
TEST_F(GPSDistanceScreenTest, ThreeTestPressesAfterAStartCountTwoDiagonalSteps) {
    if (!testsupport::isFreshProcessChild()) {
        testsupport::runTestInAFreshProcess();
        return;
    }
    screen->startButtonPressed();
    screen->testButtonPressed(); // the reference at (0, 0)
    EXPECT_EQ(screen->distance(), 0);
    EXPECT_EQ(screen->positionTextfield().text(), "0.000    0.000");
    EXPECT_EQ(screen->altitudeTextfield().text(), "n/a") << "no altitude given yet";
    screen->testButtonPressed();
    EXPECT_EQ(screen->altitudeTextfield().text(), "100 ±20");
    screen->testButtonPressed();
    // Each step is 0.001° east and north at the equator: 111.319 m east, 110.574 m north.
    const double step = std::hypot(111.319491, 110.574389);
    EXPECT_NEAR(std::stod(distance()), 2 * step, 2 * step * 0.005);
    EXPECT_EQ(screen->positionTextfield().text(), "0.002    0.002");
    EXPECT_EQ(screen->altitudeTextfield().text(), "100 ±20") << "the third keeps the altitude";
    const double counted = screen->distance();
    screen->testButtonPressed(); // later presses change no reading
    EXPECT_EQ(screen->distance(), counted);
}

// Only accuracies from 0 to 10 metres count; the first reading that counts becomes the
// reference point.
TEST_F(GPSDistanceScreenTest, OnlyReadingsWithinTenMetresSetTheReference) {
    const struct {
        const char *accuracy;
        bool counted;
        const char *shown; // also when not counted
    } cases[] = {{"10", true, "10"},
                 {"0", true, "0"},
                 {"10.5", false, "10"},
                 {"-1", false, "n/a"},
                 {"nan", false, "n/a"}};
    for (const auto &c : cases) {
        screen->startButtonPressed();
        UserInfo reading = eastOfOrigin(500, 0);
        reading["accuracy"] = c.accuracy;
        deliver(reading);
        EXPECT_EQ(screen->distanceLocation().accuracy >= 0, c.counted) << c.accuracy;
        EXPECT_EQ(screen->accuracyTextfield().text(), c.shown);
        confirmStop(true);
    }
}

TEST_F(GPSDistanceScreenTest, MovesWithinThriceTheAccuraciesKeepTheReference) {
    deliver(eastOfOrigin(0, 10));
    deliver(eastOfOrigin(50, 10)); // within 3 × (10 + 10) = 60 m
    EXPECT_EQ(screen->distance(), 0);
    EXPECT_EQ(screen->distanceLocation().longitude, 0);
    deliver(eastOfOrigin(70, 10)); // 70 m from the reference, not 20 from the last reading
    EXPECT_NEAR(screen->distance(), 70, 1e-6);
    EXPECT_EQ(distance(), "70");
    deliver(eastOfOrigin(70 + 59.9, 10));
    EXPECT_NEAR(screen->distance(), 70, 1e-6);
    // The bar is three times both accuracies: 3 × (10 + 2) = 36 m from the reference at 70.
    deliver(eastOfOrigin(70 + 59.9 + 40, 2));
    EXPECT_NEAR(screen->distance(), 70 + 59.9 + 40, 1e-6);
}

// Readings count before the first start too: the screen counts whenever it is visible.
TEST_F(GPSDistanceScreenTest, ReadingsCountOnlyWhileTheScreenIsVisible) {
    deliver(eastOfOrigin(0, 5));
    deliver(eastOfOrigin(100, 5));
    EXPECT_EQ(distance(), "100");
    window->setRootViewController(nullptr);
    deliver(eastOfOrigin(300, 5));
    EXPECT_NEAR(screen->distance(), 100, 1e-6);
    window->setRootViewController(screen);
    deliver(eastOfOrigin(300, 5));
    EXPECT_EQ(distance(), "300");
}

TEST_F(GPSDistanceScreenTest, ShowsTheReadingInTheFields) {
    const struct {
        UserInfo reading;
        const char *position, *accuracy, *altitude, *speed;
    } cases[] = {
        {{{"longitude", "8.54170"},
          {"latitude", "47.37689"},
          {"accuracy", "4.4"},
          {"altitude", "408.6"},
          {"altitudeAccuracy", "9.5"},
          {"speed", "10"}},
         "8.542    47.377",
         "4",
         "409 ±10",
         "36.0"},
        {{{"longitude", "-0.0004"}, {"latitude", "-33.5"}, {"speed", "-0.5"}},
         "-0.000    -33.500",
         "0",
         "0 ±0",
         "n/a"},
        // Missing and unreadable numbers read 0.
        {{{"longitude", "8.5x"}, {"latitude", ""}, {"accuracy", "four"}, {"speed", "1e400"}},
         "0.000    0.000",
         "0",
         "0 ±0",
         "0.0"},
        // What the source does not know, as the broadcast writes it: negative errors and speed,
        // an altitude that is not a number.
        {{{"longitude", "8.5"},
          {"latitude", "47.4"},
          {"accuracy", "-1"},
          {"altitude", "nan"},
          {"altitudeAccuracy", "-1"},
          {"speed", "-1"}},
         "8.500    47.400",
         "n/a",
         "n/a",
         "n/a"},
        // An altitude without its error.
        {{{"longitude", "8.5"},
          {"latitude", "47.4"},
          {"accuracy", "17.1"},
          {"altitude", "410"},
          {"altitudeAccuracy", "-1"},
          {"speed", "0"}},
         "8.500    47.400",
         "17",
         "410",
         "0.0"},
    };
    for (const auto &c : cases) {
        deliver(c.reading);
        EXPECT_EQ(screen->positionTextfield().text(), c.position);
        EXPECT_EQ(screen->accuracyTextfield().text(), c.accuracy);
        EXPECT_EQ(screen->altitudeTextfield().text(), c.altitude);
        EXPECT_EQ(screen->speedTextfield().text(), c.speed);
        EXPECT_EQ(screen->avgSpeedTextfield().text(), "n/a") << "no time has passed";
    }
}

TEST_F(GPSDistanceScreenTest, TheStopwatchShowsMinutesSecondsAndTenths) {
    EXPECT_EQ(time(), "00:00.0") << "idle after loading";
    EXPECT_TRUE(screen->startButton().isEnabled());
    EXPECT_FALSE(screen->stopButton().isEnabled());
    const struct {
        double elapsed;
        const char *text;
    } cases[] = {{0.04, "00:00.0"}, {65.35, "01:05.3"}, {59.99, "00:59.9"}, {6000, "100:00.0"}};
    for (const auto &c : cases) {
        const double start = now;
        screen->startButtonPressed();
        EXPECT_FALSE(screen->startButton().isEnabled());
        EXPECT_TRUE(screen->stopButton().isEnabled());
        now = start + c.elapsed;
        loop.runOnce(); // the 0.04 s timer fires once, late
        EXPECT_EQ(time(), c.text) << c.elapsed;
        confirmStop(true);
    }
}

TEST_F(GPSDistanceScreenTest, AConfirmedStopFreezesTheTimeWhileDistanceGrows) {
    screen->startButtonPressed();
    deliver(eastOfOrigin(0, 5));
    advance(10);
    deliver(eastOfOrigin(100, 5));
    EXPECT_EQ(screen->avgSpeedTextfield().text(), "36.0"); // 100 m in 10 s

    confirmStop(false); // cancelled: still running
    advance(10);
    EXPECT_EQ(time(), "00:20.0");
    EXPECT_TRUE(screen->stopButton().isEnabled());

    confirmStop(true);
    EXPECT_EQ(time(), "00:20.0");
    EXPECT_TRUE(screen->startButton().isEnabled());
    EXPECT_FALSE(screen->stopButton().isEnabled());
    advance(30);
    deliver(eastOfOrigin(300, 5));
    EXPECT_EQ(time(), "00:20.0");
    EXPECT_EQ(distance(), "300");
    EXPECT_EQ(screen->avgSpeedTextfield().text(), "54.0"); // 300 m over the frozen 20 s

    // A new start counts from zero again, from the next reading on.
    advance(1);
    screen->startButtonPressed();
    deliver(eastOfOrigin(300, 5));
    deliver(eastOfOrigin(380, 5));
    EXPECT_EQ(distance(), "80");
}

// The running screen: 1 min 5.3 s after a start, 100 m counted at a walking pace.
TEST_F(GPSDistanceScreenTest, DrawsTheRunningScreen) {
    screen->startButtonPressed();
    deliver(eastOfOrigin(0, 4));
    advance(65.35);
    UserInfo reading = eastOfOrigin(100, 4);
    reading["speed"] = "1.5";
    deliver(reading);
    const platform::RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(
        frame, VORLUND_SOURCE_DIR "/tests/app/gpsdistance/reference", "gps-distance.png"));
    // The view's light grey, a field's white beyond its text, the start button dimmed while
    // the stop button shows its blue (0.2, 0.45, 0.8).
    using Pixel = platform::RgbaImage::Pixel;
    EXPECT_TRUE(testsupport::closeTo(frame.pixel(5, 5), Pixel{237, 237, 242, 255}));
    const auto probe = [&](const platform::ui::View &view, double dx, double dy) {
        const platform::ui::Rect frameInWindow = view.frameInWindow();
        return frame.pixel(static_cast<int>(frameInWindow.left() + dx),
                           static_cast<int>(frameInWindow.top() + dy));
    };
    EXPECT_TRUE(testsupport::closeTo(probe(screen->distanceTextfield(), 180, 3),
                                     Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(testsupport::closeTo(probe(screen->stopButton(), 3, 3), Pixel{51, 115, 204, 255}));
}

// The broadcast posts on whatever thread delivers the reading: the screen changes only when the
// main run loop takes the reading.
TEST_F(GPSDistanceScreenTest, AReadingPostedOnAnotherThreadReachesTheFieldsOnTheMainLoop) {
    std::thread sensor([this] { center.post({"MGPSNotificationUpdate", {}, eastOfOrigin(0, 3)}); });
    sensor.join();
    EXPECT_EQ(screen->accuracyTextfield().text(), "") << "not before the main loop runs";
    loop.runOnce();
    EXPECT_EQ(screen->accuracyTextfield().text(), "3");
}

// A screen let go while a reading is on its way is kept until the reading has been taken.
TEST_F(GPSDistanceScreenTest, APendingReadingKeepsTheScreen) {
    center.post({"MGPSNotificationUpdate", {}, eastOfOrigin(0, 3)});
    const std::weak_ptr<GPSDistanceViewController> alive = screen;
    window->setRootViewController(nullptr);
    screen.reset();
    EXPECT_FALSE(alive.expired());
    loop.runOnce();
    EXPECT_TRUE(alive.expired());
}

} // namespace
