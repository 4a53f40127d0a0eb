// The instrument program as a user runs it: launched headless over the magnetometer product with
// the simulated device, driven by an input script that opens the settings from the instrument
// tab, switches "Keep the screen on" and closes the settings again. Pixel probes on the script's
// screenshots, and the files the run leaves: user defaults and usage records.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingDesktopPrograms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace delegatetest {
namespace {

// The settings screen's first switch, on the right of the table's first row, below the status
// bar and the navigation bar.
constexpr int switchX = 262;
constexpr int switchY = 124;

class InstrumentProgramTest : public InstrumentProgramFixture {
protected:
    ProgramRun run(const std::string &script, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{
            INSTRUMENT_PROGRAM, "--headless",
            "--bundle",         std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
            "--source",         "simulated",
            "--system-name",    "iPhone OS",
            "--system-version", "7.1",
            "--script",         scriptFile("script", script)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return readRun(testsupport::runProgram(arguments));
    }
};

TEST_F(InstrumentProgramTest, TheSettingsButtonOpensTheSettingsWhoseSwitchWritesTheDefaults) {
    ProgramRun result = run("wait 0.5\n"
                            "screenshot " +
                            shot("tabs.png") +
                            "\n"
                            "tap 40 42\n"
                            "wait 1\n"
                            "screenshot " +
                            shot("settings.png") +
                            "\n"
                            "tap 280 124\n"
                            "wait 0.5\n"
                            "screenshot " +
                            shot("switched.png") +
                            "\n"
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

// The manual's own link and the hand-offs of the recommendation screen, on a desktop whose
// xdg-open and xdg-email are there but find no program (exit status 3): the manual's next page
// shows in its tab, and each refused hand-off shows its alert.
TEST_F(InstrumentProgramTest, TheManualsLinksStayInItsTabAndRefusedHandOffsShowAnAlert) {
    testsupport::RecordingDesktopPrograms programs{folder.path()};
    programs.setExitStatus("3");
    const std::string script = "wait 1\n"
                               "tap 60 425\n" // "Modes and touches", at the foot of the manual
                               "wait 1\n"
                               "screenshot " +
                               shot("modes.png") +
                               "\n"
                               "tap 53 456\n" // the first tab
                               "wait 0.5\n"
                               "tap 40 42\n" // its settings
                               "wait 1\n"
                               "drag 160 400 160 100 0.5\n"
                               "wait 1\n"
                               "tap 90 396\n" // "Recommend this app"
                               "wait 1\n"
                               "tap 60 148\n" // "Email"
                               "wait 1\n"
                               "screenshot " +
                               shot("mail.png") +
                               "\n"
                               "tap 160 286\n" // the alert's "OK"
                               "wait 0.5\n"
                               "tap 60 104\n" // "AppStore"
                               "wait 1\n"
                               "screenshot " +
                               shot("store.png") + "\n";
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

} // namespace
} // namespace delegatetest
