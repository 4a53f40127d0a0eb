// A script's tap on what the line before it just brought up, with no frame drawn in between, as a
// user taps the moment something shows: the tap answers as it would once the thing was drawn.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace delegatetest {
namespace {

using platform::RgbaImage;

class InstrumentTapRightAfterShownTest : public testing::Test,
                                         protected InstrumentManualRunFixture {};

TEST_F(InstrumentTapRightAfterShownTest, TheTapReachesWhatJustShowed) {
    // The manual's index: a link to a page that is not there, in its first 40 points.
    const std::filesystem::path bundle =
        writeManualBundle("<html><body style=\"margin:0\"><a href=\"nosuch.html\" "
                          "style=\"display:block;height:40px\">link</a></body></html>");
    const struct {
        const char *what;
        const char *tab;
        std::string script;
        std::function<bool(const RgbaImage &)> answered;
    } cases[] = {
        // The alert comes as the failed load ends; its "OK" takes it away.
        {"the manual's alert as the wait for the load ends", "2",
         "wait 120 until loaded\n"
         "tap 160 84\n" // the link
         "wait 120 until loaded\n"
         "tap 160 279\n", // "OK"
         [this](const RgbaImage &image) {
             return loggedLinesWith("nosuch.html: No such file or directory") == 1 &&
                    !showsAlert(image);
         }},
        // The list of the settings' "Acceleration from" slides in; a choice there takes the
        // settings back, which show.
        {"a choice of a list the settings push", "0",
         "wait 0.5\n"
         "tap 40 42\n" // the settings
         "wait 1\n"
         "tap 160 268\n"  // "Acceleration from"
         "tap 160 148\n", // "Device motion"
         [](const RgbaImage &image) {
             const auto isLight = [](RgbaImage::Pixel pixel) {
                 return std::min({pixel.red, pixel.green, pixel.blue}) > 200;
             };
             const auto isGreen = [](RgbaImage::Pixel pixel) {
                 return pixel.green > 180 && pixel.red < 120 && pixel.blue < 140;
             };
             // Below the bar, the settings' grouped table, light from side to side, with the
             // switch of "Lock the orientation" on.
             return count(image, 0, 70, 320, 470, isLight) > 320 * 400 * 9 / 10 &&
                    count(image, 255, 155, 305, 182, isGreen) > 300;
         }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const std::filesystem::path shot = folder.path() / "answered.png";
        std::filesystem::remove(shot);
        std::filesystem::remove_all(folder.path() / "config"); // the case before's settings
        const std::filesystem::path script = folder.path() / "script.txt";
        std::ofstream(script) << testCase.script << "wait 1\nscreenshot " << shot.string() << "\n";
        ASSERT_EQ(testsupport::runMeasured({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                            bundle.string(), "--source", "simulated", "--tab",
                                            testCase.tab, "--script", script.string()},
                                           180, &loggedLines)
                      .status,
                  0)
            << loggedLines;
        EXPECT_TRUE(testCase.answered(picture(shot)));
    }
}

} // namespace
} // namespace delegatetest
