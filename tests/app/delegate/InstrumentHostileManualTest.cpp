// The instrument program over a copy of the magnetometer bundle whose manual is a hostile page
// (HostilePages), run headless on the manual's tab for three seconds: each page shows, or the
// tab's alert says it cannot be shown; the program ends on time, and within its memory.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostilePages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace delegatetest {
namespace {

using platform::RgbaImage;

class InstrumentHostileManualTest : public testing::Test, protected InstrumentRunFixture {
protected:
    // A run over a copy of the bundle whose manual is the page (with its style sheet); its
    // frame at the end goes to frame.png.
    testsupport::MeasuredRun showManual(const std::string &html, const std::string &styleSheet) {
        const std::filesystem::path bundle = folder.path() / "bundle";
        std::filesystem::remove_all(bundle);
        std::filesystem::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", bundle,
                              std::filesystem::copy_options::recursive);
        if (!html.empty()) {
            std::ofstream(bundle / "manual/index.html") << html;
            std::ofstream(bundle / "manual/hostile.css") << styleSheet;
        }
        std::filesystem::remove(frame());
        // Three seconds of the program's own, and its start and end, well within the deadline
        // even on a busy machine; a page that holds the main loop runs into it.
        return testsupport::runMeasured({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                         bundle.string(), "--source", "simulated", "--tab", "2",
                                         "--seconds", "3", "--output", frame().string()},
                                        40);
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

// Under ThreadSanitizer the check of the largest pages outlasts the run's three seconds, so the
// last frame shows neither the page nor the alert: the run would have to end on the page's
// outcome rather than on the clock, which is left open.
#if defined(__SANITIZE_THREAD__)
constexpr bool threadSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool threadSanitizedBuild = true;
#else
constexpr bool threadSanitizedBuild = false;
#endif
#else
constexpr bool threadSanitizedBuild = false;
#endif

TEST_F(InstrumentHostileManualTest, EachPageShowsOrIsRefusedWithTheAlertOnTimeAndWithinMemory) {
    if (threadSanitizedBuild) {
        GTEST_SKIP() << "the thread-sanitized run outlasts its three seconds";
    }
    // The program with its own manual; under the sanitizers it takes several times the memory.
    const testsupport::MeasuredRun own = showManual("", "");
    ASSERT_EQ(own.status, 0);
    EXPECT_FALSE(showsAlert(picture(frame())));
    const long limitKiB = std::max(512L * 1024, own.maximumResidentKiB + 400L * 1024);

    for (const testsupport::HostilePage &hostile : testsupport::hostilePages()) {
        SCOPED_TRACE(hostile.name);
        const testsupport::MeasuredRun run = showManual(hostile.html, hostile.styleSheet);
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        EXPECT_LT(run.maximumResidentKiB, limitKiB);
        EXPECT_EQ(showsAlert(picture(frame())), !hostile.shown);
    }
}

} // namespace
} // namespace delegatetest
