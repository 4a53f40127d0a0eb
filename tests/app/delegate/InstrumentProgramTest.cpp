// The instrument program as a user runs it: launched headless over the magnetometer product with
// the simulated device, driven by an input script that opens the settings from the instrument
// tab, switches "Keep the screen on" and closes the settings again. Pixel probes on the script's
// screenshots, and the files the run leaves: user defaults and usage records.
#include "platform/foundation/PlistUserDefaults.h"
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace {

using platform::RgbaImage;

// Where the tab bar and the settings screen's first switch are, in points of the 320 x 480
// window (scale 1): the tab bar fills the bottom 49 points, three tabs a third each; the switch
// is on the right of the settings table's first row.
constexpr int tabBarTop = 432;
constexpr int switchX = 262;
constexpr int switchY = 104;

struct ProgramRun {
    int status = -1;
    std::vector<std::string> pages;
    std::unique_ptr<platform::PlistUserDefaults> defaults;
};

class InstrumentProgramTest : public testing::Test, protected delegatetest::InstrumentRunFixture {
protected:
    ProgramRun run(const std::string &script) {
        const std::filesystem::path scriptFile = folder.path() / "script";
        std::ofstream(scriptFile) << script;
        ProgramRun result;
        result.status =
            testsupport::runProgram({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                     std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source",
                                     "simulated", "--system-name", "iPhone OS", "--system-version",
                                     "7.1", "--script", scriptFile.string()});
        std::ifstream analytics(folder.path() / "state/org.example.zelvora/analytics.jsonl");
        for (std::string line; std::getline(analytics, line);) {
            const auto hit = nlohmann::json::parse(line);
            if (hit["type"] == "view") {
                result.pages.push_back(hit["path"]);
            }
        }
        result.defaults = std::make_unique<platform::PlistUserDefaults>(
            folder.path() / "config/org.example.zelvora/UserDefaults.plist");
        return result;
    }
    RgbaImage screenshot(const char *name) { return picture(folder.path() / name); }
};

TEST_F(InstrumentProgramTest, TheSettingsButtonOpensTheSettingsWhoseSwitchWritesTheDefaults) {
    const std::string shot = (folder.path() / "").string();
    ProgramRun result = run("wait 0.5\n"
                            "screenshot " +
                            shot +
                            "tabs.png\n"
                            "tap 40 30\n"
                            "wait 1\n"
                            "screenshot " +
                            shot +
                            "settings.png\n"
                            "tap 280 104\n"
                            "wait 0.5\n"
                            "screenshot " +
                            shot +
                            "switched.png\n"
                            "tap 40 30\n"
                            "wait 1\n");
    ASSERT_EQ(result.status, 0);

    // Three tabs: a title in each third of the tab bar, the first one in the selection's blue.
    const RgbaImage tabs = screenshot("tabs.png");
    auto bright = [](RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) > 150;
    };
    auto blue = [](RgbaImage::Pixel pixel) { return pixel.blue > 200 && pixel.red < 130; };
    for (int third = 0; third < 3; ++third) {
        EXPECT_GT(count(tabs, third * 107, tabBarTop, third * 107 + 106, 480, bright), 20)
            << "tab " << third;
    }
    EXPECT_GT(count(tabs, 0, tabBarTop, 106, 480, blue), 20) << "the selected tab";
    EXPECT_EQ(count(tabs, 107, tabBarTop, 320, 480, blue), 0) << "only the first is selected";

    // The switch: off (white) on the settings screen, on (green) after the tap.
    auto green = [](RgbaImage::Pixel pixel) {
        return pixel.green > 180 && pixel.red < 120 && pixel.blue < 140;
    };
    EXPECT_EQ(count(screenshot("settings.png"), switchX - 4, switchY - 4, switchX + 4, switchY + 4,
                    green),
              0);
    EXPECT_EQ(count(screenshot("switched.png"), switchX - 4, switchY - 4, switchX + 4, switchY + 4,
                    green),
              64);
    EXPECT_TRUE(result.defaults->boolForKey("a65b72d5a56ac67d"));

    EXPECT_THAT(result.pages,
                testing::ElementsAre("/launch/iPhone OS 7.1", "/foreground", "/terminate"));
    EXPECT_EQ(result.defaults->integerForKey("982e964a12ea6b5a"), 1) << "the launch counter";
    EXPECT_TRUE(result.defaults->hasObject("c827b9aa9cd55cf6")) << "the tab, at the end";
}

} // namespace
