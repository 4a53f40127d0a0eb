// The instrument program over a copy of the magnetometer bundle whose manual is a hostile page
// (HostilePages), run headless on the manual's tab until the page's load has ended: each page
// shows, or the tab's alert says it cannot be shown; the program ends, and within its memory.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostilePages.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <fstream>

namespace delegatetest {
namespace {

using platform::RgbaImage;

class InstrumentHostileManualTest : public testing::Test, protected InstrumentRunFixture {
protected:
    // A run over a copy of the bundle whose manual is the page (with its style sheet); once the
    // load has ended (the page shown or the alert up), its frame goes to frame.png.
    testsupport::MeasuredRun
    showManual(const std::string &html, const std::string &styleSheet,
               const std::vector<std::pair<std::string, std::string>> &moreStyleSheets = {}) {
        const std::filesystem::path bundle = folder.path() / "bundle";
        std::filesystem::remove_all(bundle);
        std::filesystem::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", bundle,
                              std::filesystem::copy_options::recursive);
        if (!html.empty()) {
            std::ofstream(bundle / "manual/index.html") << html;
            std::ofstream(bundle / "manual/hostile.css") << styleSheet;
            for (const auto &[name, text] : moreStyleSheets) {
                std::ofstream(bundle / "manual" / name) << text;
            }
            testsupport::writeTile(bundle / "manual");
        }
        std::filesystem::remove(frame());
        const std::filesystem::path script = folder.path() / "script.txt";
        std::ofstream(script) << "wait 120 until loaded\nscreenshot " << frame().string() << "\n";
        // The wait and the deadline leave the sanitized builds on a busy machine their time; a
        // page that holds the main loop for good runs into them.
        return testsupport::runMeasured({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                         bundle.string(), "--source", "simulated", "--tab", "2",
                                         "--script", script.string()},
                                        180);
    }
    std::filesystem::path frame() const { return folder.path() / "frame.png"; }

    // The alert's title in dark type in its panel, the page dimmed around it.
    bool showsAlert(const RgbaImage &image) {
        const auto isDark = [](RgbaImage::Pixel pixel) {
            return std::max({pixel.red, pixel.green, pixel.blue}) < 60;
        };
        const auto isDimmed = [](RgbaImage::Pixel pixel) {
            return std::max({pixel.red, pixel.green, pixel.blue}) < 180;
        };
        return count(image, 60, 185, 260, 205, isDark) > 100 &&
               count(image, 0, 400, 320, 430, isDimmed) == 320 * 30;
    }
};

TEST_F(InstrumentHostileManualTest, EachPageShowsOrIsRefusedWithTheAlertWithinMemory) {
    // The program with its own manual; under the sanitizers it takes several times the memory.
    const testsupport::MeasuredRun own = showManual("", "");
    ASSERT_EQ(own.status, 0);
    EXPECT_FALSE(showsAlert(picture(frame())));
    const long limitKiB = std::max(512L * 1024, own.maximumResidentKiB + 400L * 1024);

    for (const testsupport::HostilePage &hostile : testsupport::hostilePages()) {
        SCOPED_TRACE(hostile.name);
        const testsupport::MeasuredRun run =
            showManual(hostile.html, hostile.styleSheet, hostile.moreStyleSheets);
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        // ThreadSanitizer's shadow of what a parse allocates and frees on the page's checking
        // thread is given back at moments of its own: the same page peaks 550 to 640 MB from run
        // to run there, a figure of the sanitizer, not of the program (steady within 2 MB in the
        // other builds).
        if (!testsupport::threadSanitizedBuild) {
            EXPECT_LT(run.maximumResidentKiB, limitKiB);
        }
        EXPECT_EQ(showsAlert(picture(frame())), !hostile.shown);
    }
}

} // namespace
} // namespace delegatetest
