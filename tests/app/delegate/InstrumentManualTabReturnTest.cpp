// The manual's tab left while its page loads and chosen again, as a user meets it in the
// instrument program: the last session ended on the manual's tab, so the program starts there and
// begins the manual's load, and the user chooses another tab and then the manual's again (or
// --tab 0 chooses the first tab at start). The page shows, its trial passed once.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

class InstrumentManualTabReturnTest : public testing::Test, protected InstrumentManualRunFixture {
protected:
    // A headless run of the bundle's own manual, with the options, playing the script.
    testsupport::MeasuredRun run(const std::vector<std::string> &options,
                                 const std::string &script) {
        const std::filesystem::path file = folder.path() / "script.txt";
        std::ofstream(file) << script;
        std::vector<std::string> arguments{INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                           bundle.string(),    "--source",   "simulated",
                                           "--script",         file.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        loggedLines.clear();
        return testsupport::runMeasured(arguments, 180, &loggedLines);
    }
    std::filesystem::path bundle = writeManualBundle("");
};

TEST_F(InstrumentManualTabReturnTest, TheManualLeftWhileItLoadsShowsItsPageWhenChosenAgain) {
    // A session that ends on the manual's tab (the third), its page in.
    ASSERT_EQ(run({"--tab", "2"}, "wait 120 until loaded\n").status, 0) << loggedLines;
    const struct {
        const char *name;
        std::vector<std::string> options;
        // Leaves the manual's tab and comes back to it.
        const char *taps;
    } cases[] = {
        // The first tab is chosen before the loop turns once: the page has not arrived.
        {"--tab 0 over the manual's tab saved", {"--tab", "0"}, "tap 266 455\n"},
        {"the first tab chosen, then the manual's", {}, "tap 53 455\ntap 266 455\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(frame());
        ASSERT_EQ(run(c.options, std::string(c.taps) + "wait 120 until loaded\nscreenshot " +
                                     frame().string() + "\n")
                      .status,
                  0)
            << loggedLines;
        const platform::RgbaImage shown = picture(frame());
        // The title's band of the manual's style sheet, below the navigation bar.
        EXPECT_TRUE(
            testsupport::closeTo(shown.pixel(300, 64 + 5), testsupport::pixelOf(0x203c64ff)))
            << loggedLines;
        EXPECT_FALSE(showsAlert(shown));
        EXPECT_EQ(loggedLinesWith("passed its trial"), 1) << loggedLines;
    }
}

} // namespace
} // namespace delegatetest
