// Runs of the instrument program over a copy of the magnetometer bundle whose manual is a page of
// the test's (with the files beside it), headless on the manual's tab until the page's load has
// ended (the page shown, or the tab's alert up), its frame then written to frame.png; such a
// copy alone, for a test that runs the program its own way; the program beside a page trial of
// the test's; and the alert found in such a frame.
#pragma once

#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace delegatetest {

// The manual's page view lies below the navigation bar, this many points from the window's top.
inline constexpr int manualViewTop = 64;

class InstrumentManualRunFixture : protected InstrumentRunFixture {
public:
    // The files beside the page, each its path under the manual's folder and its text.
    using Files = std::vector<std::pair<std::string, std::string>>;

protected:
    // The run (of the program given, else the build's); an empty page leaves the bundle's own
    // manual. What the program logged is kept (loggedLines), for a test to say why a page was or
    // was not shown.
    testsupport::MeasuredRun showManual(const std::string &html, const Files &files = {},
                                        const std::string &program = INSTRUMENT_PROGRAM) {
        const std::filesystem::path bundle = writeManualBundle(html, files);
        std::filesystem::remove(frame());
        const std::filesystem::path script = folder.path() / "script.txt";
        std::ofstream(script) << "wait 120 until loaded\nscreenshot " << frame().string() << "\n";
        // The wait and the deadline leave the sanitized builds on a busy machine their time; a
        // page that holds the main loop for good runs into them.
        loggedLines.clear();
        return testsupport::runMeasured({program, "--headless", "--bundle", bundle.string(),
                                         "--source", "simulated", "--tab", "2", "--script",
                                         script.string()},
                                        180, &loggedLines);
    }
    // A fresh copy of the magnetometer bundle in the test's folder, its manual the page given
    // (unless empty) with the files beside it: the bundle's folder.
    std::filesystem::path writeManualBundle(const std::string &html, const Files &files = {}) {
        const std::filesystem::path bundle = folder.path() / "bundle";
        std::filesystem::remove_all(bundle);
        std::filesystem::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", bundle,
                              std::filesystem::copy_options::recursive);
        if (!html.empty()) {
            std::ofstream(bundle / "manual/index.html") << html;
            for (const auto &[name, text] : files) {
                std::filesystem::create_directories((bundle / "manual" / name).parent_path());
                std::ofstream(bundle / "manual" / name) << text;
            }
        }
        return bundle;
    }
    // The instrument program in a folder of the test's (a hard link to it, else a copy), with the
    // text given as web-page-trial beside it, runnable or not: the program starts the trial that
    // lies beside it.
    std::filesystem::path programBeside(const std::string &trial, bool runnable = true) {
        const std::filesystem::path place = folder.path() / "program";
        std::filesystem::remove_all(place);
        std::filesystem::create_directories(place);
        std::error_code notLinked;
        std::filesystem::create_hard_link(INSTRUMENT_PROGRAM, place / "instrument", notLinked);
        if (notLinked) {
            std::filesystem::copy_file(INSTRUMENT_PROGRAM, place / "instrument");
        }
        std::ofstream(place / "web-page-trial") << trial;
        std::filesystem::permissions(place / "web-page-trial",
                                     runnable ? std::filesystem::perms::owner_all
                                              : std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);
        return place / "instrument";
    }
    std::filesystem::path frame() const { return folder.path() / "frame.png"; }
    // What the last run wrote to its terminal.
    std::string loggedLines;
    // How many of those lines hold the text.
    int loggedLinesWith(const std::string &text) const {
        std::istringstream lines(loggedLines);
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            found += line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }

    // The alert's title in dark type in its panel, the page dimmed around it.
    bool showsAlert(const platform::RgbaImage &image) {
        const auto isDark = [](platform::RgbaImage::Pixel pixel) {
            return std::max({pixel.red, pixel.green, pixel.blue}) < 60;
        };
        const auto isDimmed = [](platform::RgbaImage::Pixel pixel) {
            return std::max({pixel.red, pixel.green, pixel.blue}) < 180;
        };
        return count(image, 60, 185, 260, 205, isDark) > 100 &&
               count(image, 0, 400, 320, 430, isDimmed) == 320 * 30;
    }
};

} // namespace delegatetest
