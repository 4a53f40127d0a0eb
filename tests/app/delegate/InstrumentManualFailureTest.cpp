// The manual tab of the instrument program over a copy of the product bundle whose manual file
// is not there: the alert says in a sentence that the manual could not be loaded, then why, and
// once it is dismissed the same words stay on the empty page.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace delegatetest {
namespace {

const std::filesystem::path messageReferences = VORLUND_SOURCE_DIR "/tests/app/delegate/messages";

class InstrumentManualFailureTest : public InstrumentProgramFixture {};

TEST_F(InstrumentManualFailureTest, AManualThatCannotBeReadIsSaidInASentenceThenItsCause) {
    const std::filesystem::path bundle = folder.path() / "bundle";
    std::filesystem::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", bundle,
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(bundle / "manual" / "index.html"));
    ASSERT_EQ(
        testsupport::runProgram(
            {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle.string(), "--source", "simulated",
             "--tab", "2", "--script",
             scriptFile("script", "wait 1\nwait 60 until loaded\n" + screenshotLine("alert.png") +
                                      "# its OK button\n"
                                      "tap 160 279\n"
                                      "wait 0.5\n" +
                                      screenshotLine("page.png"))}),
        0);

    EXPECT_TRUE(testsupport::matchesReference(belowStatusBar(screenshot("alert.png")),
                                              messageReferences, "manual-unreadable.png"));
    // On the page, under the navigation bar: the two grey lines of the same words, centred.
    const RgbaImage page = screenshot("page.png");
    const auto grey = [](RgbaImage::Pixel pixel) {
        return pixel.red < 160 && pixel.red > 40 && pixel.red == pixel.green;
    };
    const int pageTop = 20 + 44;
    EXPECT_GT(count(page, 20, pageTop + 20, 300, pageTop + 110, grey), 200);
    EXPECT_EQ(count(page, 20, pageTop + 20, 40, pageTop + 110, grey), 0) << "centred";
    // The alert has gone: the page's white shows beside the words.
    EXPECT_TRUE(testsupport::closeTo(page.pixel(10, 300), {255, 255, 255, 255}));
}

} // namespace
} // namespace delegatetest
