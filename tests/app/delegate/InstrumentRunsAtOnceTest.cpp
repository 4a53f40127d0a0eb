// Several headless runs of the instrument program at once, as a busy machine (or CI on two
// cores) runs them: a run's first frame may then take longer than the whole run, while the
// sensors deliver their readings. The frame the run writes at its end must still show them.
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::RgbaImage;

struct AtOnceRun {
    const char *name;
    std::vector<std::string> arguments;
    int width;  // points
    int height; // points
    int scale;
};

bool readOutWhite(RgbaImage::Pixel pixel) {
    return std::min({pixel.red, pixel.green, pixel.blue}) > 200;
}

class InstrumentRunsAtOnceTest : public testing::Test,
                                 protected delegatetest::InstrumentRunFixture {};

// The magnetometer tab writes the field strength into the read-out with every field reading:
// its white digits stand in the lower half of the content, in the middle between the two
// buttons, where nothing else is white (the unit right of them; the hint at the top).
TEST_F(InstrumentRunsAtOnceTest, EveryRunsLastFrameShowsTheReadOut) {
    const std::vector<AtOnceRun> runs = {
        {"phone", {"--idiom", "phone"}, 320, 480, 1},
        {"phone-scale-2", {"--idiom", "phone", "--scale", "2"}, 320, 480, 2},
        {"pad", {"--idiom", "pad", "--size", "768x1024"}, 768, 1024, 1},
    };
    const std::string env = testsupport::findOnPath("env");
    ASSERT_FALSE(env.empty());
    std::vector<int> statuses(runs.size(), -1);
    std::vector<std::thread> running;
    for (size_t index = 0; index < runs.size(); ++index) {
        const std::filesystem::path own = folder.path() / runs[index].name;
        // Each run keeps its preferences and records in folders of its own.
        std::vector<std::string> arguments{env,
                                           "XDG_CONFIG_HOME=" + (own / "config").string(),
                                           "XDG_STATE_HOME=" + (own / "state").string(),
                                           "XDG_DATA_HOME=" + (own / "data").string(),
                                           "XDG_CACHE_HOME=" + (own / "cache").string(),
                                           INSTRUMENT_PROGRAM,
                                           "--bundle",
                                           std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
                                           "--source",
                                           "simulated",
                                           "--tab",
                                           "0",
                                           "--headless",
                                           "--seconds",
                                           "1",
                                           "--output",
                                           (own / "last.png").string()};
        arguments.insert(arguments.end(), runs[index].arguments.begin(),
                         runs[index].arguments.end());
        running.emplace_back([arguments, &status = statuses[index]] {
            status = testsupport::runProgram(arguments);
        });
    }
    for (std::thread &run : running) {
        run.join();
    }

    for (size_t index = 0; index < runs.size(); ++index) {
        const AtOnceRun &run = runs[index];
        SCOPED_TRACE(run.name);
        ASSERT_EQ(statuses[index], 0);
        const RgbaImage frame = picture(folder.path() / run.name / "last.png");
        const int scale = run.scale;
        ASSERT_EQ(frame.width(), run.width * scale);
        ASSERT_EQ(frame.height(), run.height * scale);
        const int contentTop =
            int(platform::ui::StatusBar::height + platform::ui::NavigationController::barHeight) *
            scale;
        const int contentBottom =
            frame.height() - int(platform::ui::TabBarController::barHeight) * scale;
        const int digits = count(frame, frame.width() * 40 / 100, (contentTop + contentBottom) / 2,
                                 frame.width() * 57 / 100, contentBottom, readOutWhite);
        EXPECT_GT(digits, 50 * scale * scale) << "no read-out";
    }
}

} // namespace
