// The instrument program driven by input scripts: the scripts written for it, the screenshots
// they take and probes of them, and what a run leaves (its usage records' pages, its user
// defaults, the user's translations).
#pragma once

#include "platform/foundation/PlistUserDefaults.h"
#include "tests/app/delegate/InstrumentRunFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace delegatetest {

using platform::RgbaImage;

// Where things are in the 320 x 480 window of a phone (scale 1): the status bar is the top 20
// points, the navigation bar the 44 below it, the tab bar the bottom 49 with three tabs a
// third each.
constexpr int tabBarTop = 432;
constexpr int tabWidth = 107;
// The settings screen's first switch ("Keep the screen on"), on the right of the table's first
// row, below the status bar and the navigation bar.
constexpr int switchX = 262;
constexpr int switchY = 124;

struct ProgramRun {
    int status = -1;
    // The pages of the usage records, in order.
    std::vector<std::string> pages;
    std::unique_ptr<platform::PlistUserDefaults> defaults;
};

class InstrumentProgramFixture : public testing::Test, protected InstrumentRunFixture {
protected:
    // Writes the script into the temporary folder and gives its path.
    std::string scriptFile(const std::string &name, const std::string &script) {
        const std::filesystem::path file = folder.path() / name;
        std::ofstream(file) << script;
        return file.string();
    }
    // Where a screenshot of that name goes.
    std::string shot(const std::string &name) const { return (folder.path() / name).string(); }
    // A script's line that takes a screenshot of that name.
    std::string screenshotLine(const std::string &name) const {
        return "screenshot " + shot(name) + "\n";
    }
    // A headless run of the magnetometer product that plays the script, with more options.
    std::vector<std::string> headlessArguments(const std::string &script,
                                               const std::vector<std::string> &more) {
        std::vector<std::string> arguments{
            INSTRUMENT_PROGRAM, "--headless",
            "--bundle",         std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
            "--script",         scriptFile("script", script)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    RgbaImage screenshot(const std::string &name) { return picture(shot(name)); }
    // What the runs so far left, the last one ending with the status.
    ProgramRun readRun(int status) {
        ProgramRun result;
        result.status = status;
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
    // The user's translations of the table, in the English file the translation editor writes.
    std::filesystem::path userTranslations(const std::string &table) const {
        return folder.path() / "data/org.example.zelvora/Documents" /
               ("user_en_" + table + ".plist");
    }

    // Script lines from the instrument to the translation editor of the main table.
    static std::string openTranslationEditor() {
        return "wait 0.5\n"
               "tap 40 42\n"
               "wait 0.8\n"
               "drag 160 400 160 150 0.3\n"
               "wait 0.8\n"
               "tap 160 440\n"
               "wait 0.8\n"
               "tap 160 124\n"
               "wait 0.8\n";
    }
    // Script lines that, from the settings screen, open the translation editor of the main
    // table and take the last seven letters off the translation of "Acceleration": "Accel".
    static std::string shortenAccelerationTranslation() {
        std::string lines = "# the translation of the main table's \"Acceleration\"\n"
                            "drag 160 400 160 150 0.3\n"
                            "wait 0.8\n"
                            "tap 160 440\n"
                            "wait 0.8\n"
                            "tap 160 124\n"
                            "wait 0.8\n"
                            "tap 160 124\n"
                            "key end\n";
        for (int letter = 0; letter < 7; ++letter) {
            lines += "key backspace\n";
        }
        return lines;
    }

    static bool isBright(RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) > 150;
    }
    // The tint of a selected tab and of the bars' buttons.
    static bool isTint(RgbaImage::Pixel pixel) { return pixel.blue > 200 && pixel.red < 130; }
    static bool isSwitchedOn(RgbaImage::Pixel pixel) {
        return pixel.green > 180 && pixel.red < 120 && pixel.blue < 140;
    }

    // The columns from the leftmost to the rightmost bright pixel of the tab's title.
    static int titleWidth(const RgbaImage &image, int tab) {
        int left = tabWidth, right = -1;
        for (int y = tabBarTop; y < image.height(); ++y) {
            for (int x = 0; x < tabWidth; ++x) {
                if (isBright(image.pixel(tab * tabWidth + x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return right - left + 1;
    }

    // Three tabs, each with its title, only the selected one in the tint.
    static void expectThreeTabs(const RgbaImage &image, int selected) {
        for (int tab = 0; tab < 3; ++tab) {
            const int left = tab * tabWidth;
            const int right = left + tabWidth - 1;
            EXPECT_GT(count(image, left, tabBarTop, right, 480, isBright), 20) << "tab " << tab;
            const int tinted = count(image, left, tabBarTop, right, 480, isTint);
            if (tab == selected) {
                EXPECT_GT(tinted, 20) << "tab " << tab << ", selected";
            } else {
                EXPECT_EQ(tinted, 0) << "tab " << tab << ", not selected";
            }
        }
    }

    // The navigation bar lies below the status bar: the title of the button on its left (the
    // settings button, "Done") is in the bar's middle, 20 + 22 points down, and nothing of it
    // reaches up into the status bar.
    static void expectNavigationBarBelowStatusBar(const RgbaImage &image,
                                                  bool (*buttonTitle)(RgbaImage::Pixel)) {
        EXPECT_GT(count(image, 0, 34, 80, 50, buttonTitle), 10) << "the left button's title";
        EXPECT_EQ(count(image, 0, 0, 80, 20, buttonTitle), 0) << "the status bar's left, empty";
    }

    // The clock stands out from the status bar's strip: dark on a light strip over the
    // settings, white on black over the instruments.
    static void expectReadableStatusBar(const RgbaImage &image, bool lightStrip) {
        using Probe = bool (*)(RgbaImage::Pixel);
        const Probe isLight = [](RgbaImage::Pixel pixel) {
            return std::min({pixel.red, pixel.green, pixel.blue}) > 200;
        };
        const Probe isDark = [](RgbaImage::Pixel pixel) {
            return std::max({pixel.red, pixel.green, pixel.blue}) < 50;
        };
        EXPECT_GT(count(image, 0, 0, 320, 20, lightStrip ? isLight : isDark), 320 * 20 * 0.85)
            << "the strip";
        EXPECT_GT(count(image, 130, 2, 190, 18, lightStrip ? isDark : isLight), 20) << "the clock";
    }
};

} // namespace delegatetest
