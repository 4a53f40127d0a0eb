// The instrument program as a user runs it: launched headless over the magnetometer product with
// the simulated device, driven by an input script that opens the settings from the instrument
// tab, switches "Keep the screen on" and closes the settings again. Pixel probes on the script's
// screenshots, and the files the run leaves: user defaults and usage records.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"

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
    ProgramRun run(const std::string &script) {
        return readRun(
            testsupport::runProgram({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                     std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source",
                                     "simulated", "--system-name", "iPhone OS", "--system-version",
                                     "7.1", "--script", scriptFile("script", script)}));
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

} // namespace
} // namespace delegatetest
