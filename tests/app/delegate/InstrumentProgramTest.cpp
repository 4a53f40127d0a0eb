// The instrument program as a user runs it: launched headless over the magnetometer product with
// the simulated device, driven by input scripts: the settings opened from the instrument tab
// with a switch and a choice, full screen on the tab shown at launch, and a translation typed
// just before the program leaves the foreground. Pixel probes on the scripts' screenshots, and
// the files the runs leave: user defaults, usage records and the user's translations.
#include "platform/foundation/PropertyListFile.h"
#include "platform/ui/StatusBar.h"
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingDesktopPrograms.h"
#include "tests/support/ReferenceImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace delegatetest {
namespace {

// The settings screen's row "Acceleration from", and the second row of its choice list.
constexpr int accelerationRowY = 268;
constexpr int deviceMotionRowY = 148;

class InstrumentProgramTest : public InstrumentProgramFixture {
protected:
    ProgramRun run(const std::string &script, std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"--source", "simulated", "--system-name", "iPhone OS",
                                   "--system-version", "7.1"});
        return readRun(testsupport::runProgram(headlessArguments(script, more)));
    }
};

TEST_F(InstrumentProgramTest, TheSettingsButtonOpensTheSettingsWhoseSwitchWritesTheDefaults) {
    ProgramRun result = run("wait 0.5\n" + screenshotLine("tabs.png") +
                            "tap 40 42\n"
                            "wait 1\n" +
                            screenshotLine("settings.png") +
                            "tap 280 124\n"
                            "wait 0.5\n" +
                            screenshotLine("switched.png") +
                            "tap 40 42\n"
                            "wait 1\n");
    ASSERT_EQ(result.status, 0);

    // Three tabs, the first selected, below the bars at the top.
    const RgbaImage tabs = screenshot("tabs.png");
    expectThreeTabs(tabs, 0);
    expectNavigationBarBelowStatusBar(tabs, isBright);

    // The switch: off (white) on the settings screen, on (green) after the tap.
    EXPECT_EQ(count(screenshot("settings.png"), switchX - 4, switchY - 4, switchX + 4, switchY + 4,
                    isSwitchedOn),
              0);
    EXPECT_EQ(count(screenshot("switched.png"), switchX - 4, switchY - 4, switchX + 4, switchY + 4,
                    isSwitchedOn),
              64);
    EXPECT_TRUE(result.defaults->boolForKey("a65b72d5a56ac67d"));

    expectReadableStatusBar(tabs, false);
    expectReadableStatusBar(screenshot("settings.png"), true);

    EXPECT_THAT(result.pages,
                testing::ElementsAre("/launch/iPhone OS 7.1", "/foreground", "/terminate"));
    EXPECT_EQ(result.defaults->integerForKey("982e964a12ea6b5a"), 1) << "the launch counter";
    EXPECT_TRUE(result.defaults->hasObject("c827b9aa9cd55cf6")) << "the tab, at the end";
}

// The tab shown at launch loaded its view while the tab bar was built, before the window
// became key: its full screen still hides the bars, shows the overlay after a touch and comes
// back. Then the settings: a choice made in "Acceleration from" shows on return to the settings
// screen as it does when the screen is opened anew.
TEST_F(InstrumentProgramTest, TheFirstTabGoesFullScreenAndTheSettingsShowAChoiceOnReturn) {
    ProgramRun result =
        run("wait 1\n"
            "tap 288 42\n"
            "wait 1\n" +
                screenshotLine("full.png") +
                "tap 160 240\n"
                "wait 0.6\n" +
                screenshotLine("overlay.png") +
                "tap 50 50\n"
                "wait 1\n" +
                screenshotLine("back.png") +
                "tap 40 42\n"
                "wait 1\n" +
                screenshotLine("settings.png") + "tap 160 " + std::to_string(accelerationRowY) +
                "\n"
                "wait 1\n"
                "tap 160 " +
                std::to_string(deviceMotionRowY) +
                "\n"
                "wait 1\n" +
                screenshotLine("returned.png") +
                "tap 40 42\n"
                "wait 1\n"
                "tap 40 42\n"
                "wait 1\n" +
                screenshotLine("reopened.png"),
            {"--tab", "0"});
    ASSERT_EQ(result.status, 0);

    // Full screen: no tab bar, no navigation bar with its buttons.
    const RgbaImage full = screenshot("full.png");
    EXPECT_EQ(count(full, 0, tabBarTop, 320, 480, isBright), 0) << "no tab bar";
    EXPECT_EQ(count(full, 0, 34, 80, 50, isBright), 0) << "no settings button";
    EXPECT_EQ(count(full, 260, 26, 316, 58, isBright), 0) << "no full-screen button";
    EXPECT_GT(count(screenshot("overlay.png"), 0, 0, 100, 100, isBright), 50) << "the overlay";
    const RgbaImage back = screenshot("back.png");
    expectThreeTabs(back, 0);
    expectNavigationBarBelowStatusBar(back, isBright);

    // The value of "Acceleration from", right in its row: changed on return, and as a new
    // settings screen shows it.
    const int left = 150, top = accelerationRowY - 14, right = 296, bottom = accelerationRowY + 14;
    EXPECT_GT(testsupport::clearlyDifferingPixels(
                  screenshot("settings.png"), screenshot("returned.png"), left, top, right, bottom),
              50)
        << "\"Device motion\" in place of \"Accelerometer\"";
    EXPECT_LT(testsupport::clearlyDifferingPixels(
                  screenshot("returned.png"), screenshot("reopened.png"), left, top, right, bottom),
              5);
    EXPECT_EQ(result.defaults->integerForKey("98efa5025cf8edc6"), 2);
}

// A translation typed, and the program sent to the background with the editor still open and
// brought back: the cold start lets it go on, and the edit is stored. Started again, the tab bar
// shows the user's shorter text.
TEST_F(InstrumentProgramTest, ATranslationTypedJustBeforeTheBackgroundIsKept) {
    const ProgramRun first = run("wait 0.5\n" + screenshotLine("tabs.png") +
                                 "tap 40 42\n"
                                 "wait 1\n" +
                                 shortenAccelerationTranslation() +
                                 "background\n"
                                 "wait 0.5\n"
                                 "foreground\n"
                                 "wait 0.5\n" +
                                 screenshotLine("after-background.png"));
    ASSERT_EQ(first.status, 0);
    EXPECT_TRUE(std::filesystem::exists(shot("after-background.png")));
    EXPECT_THAT(first.pages, testing::ElementsAre("/launch/iPhone OS 7.1", "/foreground",
                                                  "/background", "/foreground", "/terminate"));
    const platform::PropertyListReading translations =
        platform::readPropertyListDictionary(userTranslations("Localizable"));
    ASSERT_EQ(translations.outcome, platform::PropertyListReading::Outcome::read);
    EXPECT_THAT(platform::propertyListStringEntries(translations.root.get()),
                testing::Contains(testing::Pair("Acceleration", "Accel")));

    const ProgramRun second = run("wait 0.5\n" + screenshotLine("restarted.png"));
    ASSERT_EQ(second.status, 0);
    const int before = titleWidth(screenshot("tabs.png"), 1);
    EXPECT_LT(titleWidth(screenshot("restarted.png"), 1), before * 0.6)
        << "\"Accel\" instead of \"Acceleration\" (" << before << " columns)";
}

// The manual's own link and the hand-offs of the recommendation screen, on a desktop whose
// xdg-open and xdg-email are there but find no program (exit status 3): the manual's next page
// shows in its tab, and each refused hand-off shows its alert.
TEST_F(InstrumentProgramTest, TheManualsLinksStayInItsTabAndRefusedHandOffsShowAnAlert) {
    testsupport::RecordingDesktopPrograms programs{folder.path()};
    programs.setExitStatus("3");
    // The pages' loads are waited for, not timed: a slow machine takes longer. The first
    // starts with the tab's first frame.
    const std::string script = "wait 1\n"
                               "wait 60 until loaded\n"
                               "tap 60 425\n" // "Modes and touches", at the foot of the manual
                               "wait 60 until loaded\n" +
                               screenshotLine("modes.png") +
                               "tap 53 456\n" // the first tab
                               "wait 0.5\n"
                               "tap 40 42\n" // its settings
                               "wait 1\n"
                               "drag 160 400 160 100 0.5\n"
                               "wait 1\n"
                               "tap 90 396\n" // "Recommend this app"
                               "wait 1\n"
                               "tap 60 148\n" // "Email"
                               "wait 1\n" +
                               screenshotLine("mail.png") +
                               "tap 160 286\n" // the alert's "OK"
                               "wait 0.5\n"
                               "tap 60 104\n" // "AppStore"
                               "wait 1\n" +
                               screenshotLine("store.png");
    ASSERT_EQ(run(script, {"--tab", "2"}).status, 0);

    // The page of modes with its dark picture of the head-up display, where the first page has
    // text and its light picture of the needle.
    const auto isNavy = [](RgbaImage::Pixel pixel) {
        return pixel.blue > 40 && pixel.blue < 120 && pixel.red < 40 && pixel.green < 50;
    };
    EXPECT_GT(count(screenshot("modes.png"), 12, 305, 110, 400, isNavy), 3000);
    // Only the store page went to the desktop.
    EXPECT_EQ(programs.recorded("xdg-open"),
              std::vector<std::string>{"http://apps.store.example/app/id100000001"});

    // The alert's title in dark type in its panel, the screen dimmed around it.
    const auto isDark = [](RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 60;
    };
    const auto isDimmed = [](RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 180;
    };
    for (const char *picture : {"mail.png", "store.png"}) {
        SCOPED_TRACE(picture);
        const RgbaImage image = screenshot(picture);
        EXPECT_GT(count(image, 60, 185, 260, 205, isDark), 100) << "the title";
        EXPECT_EQ(count(image, 0, 400, 320, 430, isDimmed), 320 * 30) << "the dimmed screen";
    }
}

// Hand-offs to a desktop whose xdg-email answers late (here: once the program has taken the
// picture after the user's second click) and then finds no mail program (exit status 3): the
// status bar's activity indicator shows while it runs, the second click starts no second one,
// and the one answer is one alert. In the translations screen the delete confirmation, opened
// while the mail is being handed over, stays in front until the user has decided; the alert
// comes then.
TEST_F(InstrumentProgramTest, AHandOffThatAnswersLateShowsItRunsAndAnswersOnce) {
    const struct {
        const char *what;
        std::string toScreen;
        int rowY;
        bool confirmationMeanwhile;
    } cases[] = {
        {"the recommendation's Email", "drag 160 400 160 100 0.5\nwait 1\ntap 90 396\n", 148,
         false},
        {"the translations' Send", "drag 160 400 160 150 0.3\nwait 1\ntap 160 440\n", 272, true},
    };
    // The indicator: a wheel of spokes in the status bar's text colour at its left end.
    const auto indicatorInk = [](const RgbaImage &image) {
        using platform::ui::StatusBar;
        const RgbaImage::Pixel strip = image.pixel(2, 10);
        const int side = static_cast<int>(StatusBar::indicatorSide);
        const int left = static_cast<int>(StatusBar::indicatorInset);
        const int top = static_cast<int>(StatusBar::height - StatusBar::indicatorSide) / 2;
        return count(image, left, top, left + side, top + side,
                     [&](RgbaImage::Pixel pixel) { return std::abs(pixel.red - strip.red) > 40; });
    };
    // The alert's "OK" in the tint, where the screens below have none.
    const auto alertShown = [](const RgbaImage &image) {
        return count(image, 140, 276, 180, 298, isTint) > 10;
    };
    const auto isDimmed = [](RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 180;
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        std::filesystem::remove_all(folder.path() / "bin");
        for (const char *left : {"xdg-email.runs", "second.png"}) {
            std::filesystem::remove(folder.path() / left); // the case before's
        }
        testsupport::RecordingDesktopPrograms programs{folder.path()};
        programs.setExitStatus("3");
        programs.holdUntil(shot("second.png"));
        const std::string row = "tap 160 " + std::to_string(testCase.rowY) + "\n";
        std::string script = "wait 0.5\n"
                             "tap 40 42\n" // the settings
                             "wait 1\n" +
                             testCase.toScreen + "wait 1\n" + row + "wait 0.5\n" +
                             screenshotLine("running.png") + row + "wait 0.3\n";
        if (testCase.confirmationMeanwhile) {
            script += "tap 160 376\n" // "Delete Your Localization"
                      "wait 1\n";
        }
        script += screenshotLine("second.png") + "wait 60 until loaded\nwait 0.5\n" +
                  screenshotLine("answered.png");
        if (testCase.confirmationMeanwhile) {
            script += "tap 160 450\n" // the confirmation's "Cancel"
                      "wait 1\n" +
                      screenshotLine("decided.png");
        }
        script += "tap 160 286\n" // the alert's "OK"
                  "wait 1\n" +
                  screenshotLine("done.png");
        ASSERT_EQ(run(script).status, 0);

        EXPECT_EQ(programs.runs("xdg-email"), 1) << "one hand-off at a time";
        EXPECT_GT(indicatorInk(screenshot("running.png")), 40) << "shown while it runs";
        const RgbaImage answered = screenshot("answered.png");
        EXPECT_EQ(indicatorInk(answered), 0) << "gone with the answer";
        if (testCase.confirmationMeanwhile) {
            EXPECT_FALSE(alertShown(answered)) << "the confirmation is decided first";
            EXPECT_TRUE(alertShown(screenshot("decided.png")));
        } else {
            EXPECT_TRUE(alertShown(answered));
        }
        const RgbaImage done = screenshot("done.png");
        EXPECT_FALSE(alertShown(done)) << "one answer, one alert";
        EXPECT_EQ(count(done, 0, 400, 320, 430, isDimmed), 0) << "nothing dims the screen";
    }
}

// What the log says reaches standard error too when that is a terminal, as for someone who runs
// the program there, and only then: a script or a menu that keeps standard error in a file has
// the log in the system's.
TEST_F(InstrumentProgramTest, TheLogReachesStandardErrorWhenItIsATerminal) {
    const std::vector<std::string> arguments =
        headlessArguments("wait 0.2\n", {"--source", "simulated", "--output", shot("frame.png")});
    std::string onTheTerminal;
    ASSERT_EQ(testsupport::runMeasured(arguments, 60, &onTheTerminal).status, 0) << onTheTerminal;
    EXPECT_NE(onTheTerminal.find("Starting Analytics (UA-LOCAL-ZELVORA)"), std::string::npos)
        << onTheTerminal;
    const testsupport::ProgramEnd inAPipe = testsupport::runProgramToEnd(arguments);
    EXPECT_EQ(inAPipe.status, 0);
    EXPECT_EQ(inAPipe.errors, "");
}

} // namespace
} // namespace delegatetest
