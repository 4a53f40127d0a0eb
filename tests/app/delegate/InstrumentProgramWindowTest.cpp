// The instrument program in a real window on an X server, with Mesa's software GL and the
// simulated device's threads running: a user picks the acceleration tab with a real click
// (xdotool), and the input script does the rest: full screen and back through the overlay, the
// settings with a switch and the translation editor, the manual served over HTTP, and a move to
// the background and back, which a changed translation (the cold start) does not end the program
// at. Started again, the program shows the user's text in its tab bar. Pixel probes on the
// screenshots and the files the runs leave.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProductBundles.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/ServedProductBundle.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/support/XWindowLookup.h"

#include "app/launch/ShellSettings.h"
#include "platform/foundation/PropertyListFile.h"
#include "vorlund/MUniqueIdText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace delegatetest {
namespace {

class InstrumentProgramWindowTest : public InstrumentProgramFixture {
protected:
    std::vector<std::string> arguments(const std::string &script) const {
        return {INSTRUMENT_PROGRAM,
                "--bundle",
                served->path().string(),
                "--source",
                "simulated",
                "--system-name",
                "iPhone OS",
                "--system-version",
                "7.1",
                "--script",
                script};
    }

    std::unique_ptr<testsupport::ServedProductBundle> served;
};

TEST_F(InstrumentProgramWindowTest, AScriptedRunWithAColdStartAndTheNextShowsTheUsersText) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    const std::string xdotool = testsupport::findOnPath("xdotool");
    if (xdotool.empty()) {
        GTEST_SKIP() << "no xdotool";
    }
    served = std::make_unique<testsupport::ServedProductBundle>(testsupport::magnetometerBundle,
                                                                folder.path());

    // The script takes its first screenshot once it listens for the user's click, and waits
    // for it; the click comes from outside once that screenshot is there. The translation
    // editor's field loses the last seven letters of "Acceleration", and leaving the editor
    // keeps the change.
    std::string script = "wait 0.5\n" + screenshotLine("tabs.png") +
                         "wait 60 until tap\n"
                         "wait 0.5\n" +
                         screenshotLine("acceleration.png") +
                         "# full screen, a touch on the content, the overlay that leads back\n"
                         "tap 288 42\n"
                         "wait 0.8\n"
                         "tap 160 240\n"
                         "wait 0.6\n" +
                         screenshotLine("overlay.png") +
                         "tap 50 50\n"
                         "wait 0.8\n"
                         "# the settings: keep the screen on\n"
                         "tap 40 42\n"
                         "wait 0.8\n" +
                         screenshotLine("settings.png") +
                         "tap 280 124\n"
                         "wait 0.3\n" +
                         shortenAccelerationTranslation();
    script += "# back to the settings and out\n"
              "tap 30 42\n"
              "wait 0.8\n"
              "tap 30 42\n"
              "wait 0.8\n"
              "tap 40 42\n"
              "wait 0.8\n"
              "# the manual, once its load from the server has ended\n"
              "tap 266 456\n"
              "wait 0.5\n"
              "wait 120 until loaded\n" +
              screenshotLine("documentation.png") +
              "background\n"
              "wait 0.5\n"
              "foreground\n"
              "wait 0.5\n" +
              screenshotLine("after-background.png");
    const std::string first = scriptFile("first", script);
    testsupport::StartedProgram program(arguments(first));
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            std::error_code unknown;
            return std::filesystem::file_size(shot("tabs.png"), unknown) > 0 && !unknown;
        },
        std::chrono::seconds(60)))
        << "the first screenshot";
    if (const std::optional<unsigned long> window =
            testsupport::waitForWindow(program.pid(), "Zelvora", std::chrono::seconds(120))) {
        EXPECT_EQ(
            testsupport::runProgram({xdotool, "mousemove", "--window", std::to_string(*window),
                                     std::to_string(tabWidth + tabWidth / 2),
                                     std::to_string(tabBarTop + 24), "click", "1"}),
            0);
    }
    const std::optional<int> firstStatus = program.waitForEnd(std::chrono::seconds(300));
    ASSERT_TRUE(firstStatus) << "the scripted run did not end within 300 s";
    const ProgramRun firstRun = readRun(*firstStatus);
    ASSERT_EQ(firstRun.status, 0);
    EXPECT_THAT(firstRun.pages, testing::ElementsAre("/launch/iPhone OS 7.1", "/foreground",
                                                     "/background", "/foreground", "/terminate"));

    // Three tabs, the first selected; the click selected the second. The bars at the top.
    const RgbaImage tabs = screenshot("tabs.png");
    expectThreeTabs(tabs, 0);
    const RgbaImage acceleration = screenshot("acceleration.png");
    expectThreeTabs(acceleration, 1);
    expectNavigationBarBelowStatusBar(acceleration, isBright);
    expectReadableStatusBar(acceleration, false);
    // (How far the needle has faded in here, and how it stands, follow the real clock and the
    // simulated readings: its highlights at its alpha are checked where both are fixed, in the
    // pointer's drawing test of a half-faded needle.)

    // Full screen: no bars; the overlay's sign in its 100-point square at the top left.
    const RgbaImage overlay = screenshot("overlay.png");
    EXPECT_GT(count(overlay, 0, 0, 100, 100, isBright), 50) << "the overlay";
    EXPECT_EQ(count(overlay, 260, 26, 316, 58, isBright), 0) << "no full-screen button";
    EXPECT_EQ(count(overlay, 0, tabBarTop, 320, 480, isTint), 0) << "no tab bar";

    // The settings screen came up from the normal screen: its "Done" in the tint, its light
    // table below the bars.
    const RgbaImage settings = screenshot("settings.png");
    expectNavigationBarBelowStatusBar(settings, isTint);
    expectReadableStatusBar(settings, true);
    EXPECT_GT(count(settings, 0, 70, 320, 400, isBright), 320 * 330 * 0.8);
    EXPECT_TRUE(firstRun.defaults->boolForKey(ShellDefaultsKeys::keepScreenOn));

    // The manual from the server: its title band and its white page.
    const RgbaImage documentation = screenshot("documentation.png");
    auto titleBand = [](RgbaImage::Pixel pixel) {
        return std::abs(pixel.red - 0x20) < 12 && std::abs(pixel.green - 0x3c) < 12 &&
               std::abs(pixel.blue - 0x64) < 12;
    };
    EXPECT_GT(count(documentation, 200, 66, 316, 100, titleBand), 116 * 34 * 0.9);
    auto white = [](RgbaImage::Pixel pixel) {
        return pixel.red > 245 && pixel.green > 245 && pixel.blue > 245;
    };
    EXPECT_GT(count(documentation, 0, 110, 320, tabBarTop, white), 320 * 320 * 0.5);
    EXPECT_THAT(served->requests(), testing::Contains("GET /manual/index.html 200"));
    // Back from the background, the same page.
    EXPECT_GT(count(screenshot("after-background.png"), 200, 66, 316, 100, titleBand),
              116 * 34 * 0.9);

    const platform::PropertyListReading translations =
        platform::readPropertyListDictionary(userTranslations("Localizable"));
    ASSERT_EQ(translations.outcome, platform::PropertyListReading::Outcome::read);
    EXPECT_THAT(platform::propertyListStringEntries(translations.root.get()),
                testing::Contains(testing::Pair("Acceleration", "Accel")));

    // Started again: the user's shorter text in the second tab.
    const std::string second = scriptFile("second", "wait 0.5\n" + screenshotLine("restarted.png"));
    const ProgramRun secondRun = readRun(testsupport::runProgram(arguments(second)));
    ASSERT_EQ(secondRun.status, 0);
    const int before = titleWidth(tabs, 1);
    EXPECT_LT(titleWidth(screenshot("restarted.png"), 1), before * 0.6)
        << "\"Accel\" instead of \"Acceleration\" (" << before << " columns)";

    const auto key = [](vorlund::MUniqueId id) { return vorlund::MUniqueIdText::write(id); };
    EXPECT_EQ(secondRun.defaults->integerForKey(key(ShellPreferences::launchCounter)), 2);
    // The first run ended on the manual's tab, outside full screen.
    EXPECT_EQ(firstRun.defaults->integerForKey(key(ShellPreferences::selectedTab)), 2);
    ASSERT_TRUE(firstRun.defaults->hasObject(key(ShellPreferences::fullScreen)));
    EXPECT_FALSE(firstRun.defaults->boolForKey(key(ShellPreferences::fullScreen)));
}

} // namespace
} // namespace delegatetest
