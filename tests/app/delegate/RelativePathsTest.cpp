// Paths on the command line named relative to the folder the program was started in, as a user
// names the files around them: the bundle (whose manual is shown through a file: address), the
// recording played, the script, the output folder and file, and the recording written.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

class RelativePathsTest : public testing::Test, protected InstrumentRunFixture {
protected:
    void SetUp() override {
        std::filesystem::create_directories(started);
        std::filesystem::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", started / "b",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec",
                                   started / "r.rec");
    }

    // Runs the program with the arguments, started in the folder `started`: its status.
    int runThere(const std::vector<std::string> &arguments) {
        std::string command = "cd " + testsupport::shellQuoted(started) + " && exec";
        for (const std::string &argument : arguments) {
            command += " " + testsupport::shellQuoted(argument);
        }
        return testsupport::runProgram({"/bin/sh", "-c", command});
    }

    const std::filesystem::path started = folder.path() / "here";
};

TEST_F(RelativePathsTest, EveryPathMayBeNamedFromTheFolderTheProgramStartedIn) {
    std::ofstream(started / "s.txt") << "wait 1\nwait 60 until loaded\nscreenshot manual.png\n";
    EXPECT_EQ(
        runThere({INSTRUMENT_PROGRAM, "--headless", "--bundle", "b", "--source", "replay:r.rec",
                  "--camera", "none", "--tab", "2", "--script", "s.txt", "--output-dir", "shots"}),
        0);
    // The manual's first heading, white on its dark blue band under the navigation bar; the
    // words that the manual could not be loaded stood on the grey page instead.
    const platform::RgbaImage manual = picture(started / "shots" / "manual.png");
    const auto headingBand = [](platform::RgbaImage::Pixel pixel) {
        return pixel.blue > 60 && pixel.blue < 140 && pixel.red < 60 && pixel.green < 80;
    };
    EXPECT_GT(count(manual, 0, 66, 320, 104, headingBand), 320 * 30);

    EXPECT_EQ(
        runThere({INSTRUMENT_PROGRAM, "--headless", "--bundle", "b", "--source", "replay:r.rec",
                  "--camera", "none", "--frames", "1", "--output", "frame.png"}),
        0);
    EXPECT_EQ(picture(started / "frame.png").width(), 320);
    EXPECT_EQ(runThere({INSTRUMENT_PROGRAM, "--gps-distance", "--headless", "--source",
                        "replay:r.rec", "--seconds", "0.2", "--output", "gps.png"}),
              0);
    EXPECT_EQ(picture(started / "gps.png").width(), 320);
    EXPECT_EQ(runThere({SENSOR_MONITOR_PROGRAM, "--source", "replay:r.rec", "--sensors",
                        "accelerometer", "--count", "2", "--record", "again.rec"}),
              0);
    std::ifstream again(started / "again.rec");
    std::string header;
    EXPECT_TRUE(std::getline(again, header) && header.starts_with("# ")) << header;
}

} // namespace
} // namespace delegatetest
