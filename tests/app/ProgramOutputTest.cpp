// Every program whose standard output cannot be written (a full disk, here the full device)
// says so and ends with status 1: the frame writers printed a picture's path into a buffer that
// failed only at exit, unseen, and ended with status 0.
#include "platform/image/PngFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ProgramOutputTest, AnOutputThatCannotBeWrittenIsNamedAndEndsWithStatus1) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no full device to write to";
    }
    testsupport::TemporaryFolder folder;
    const testsupport::ScopedEnvironment environment{
        {"XDG_CONFIG_HOME", (folder.path() / "config").c_str()},
        {"XDG_STATE_HOME", (folder.path() / "state").c_str()},
        {"XDG_DATA_HOME", (folder.path() / "data").c_str()},
        {"XDG_CACHE_HOME", (folder.path() / "cache").c_str()},
        {"LANGUAGE", "en"}};
    const std::string bundle = std::string(VORLUND_BUNDLES_DIR) + "/magnetometer";
    const fs::path out = folder.path() / "out";
    const struct {
        const char *what;
        std::vector<std::string> command;
        std::optional<fs::path> picture; // written all the same, and named
        const char *message;             // after the program's name, without the picture
    } cases[] = {
        {"instrument, headless",
         {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle, "--source", "simulated", "--frames",
          "1", "--output", (out / "instrument.png").string()},
         out / "instrument.png",
         "instrument: "},
        {"instrument's GPS distance screen",
         {INSTRUMENT_PROGRAM, "--gps-distance", "--headless", "--source", "simulated", "--seconds",
          "0.1", "--output", (out / "gps.png").string()},
         out / "gps.png",
         "instrument: "},
        {"instrument-frame",
         {INSTRUMENT_FRAME_PROGRAM, "--headless", "--frames", "0.1", "--output",
          (out / "frame").string()},
         out / "frame-1.png",
         "instrument-frame: "},
        {"scene-window",
         {SCENE_WINDOW_PROGRAM, "--headless", "--output", (out / "scene").string(),
          std::string(VORLUND_SOURCE_DIR) + "/app/scenewindow/viewports.xml"},
         out / "scene-1.png",
         "scene-window: "},
        {"sensor-monitor",
         {SENSOR_MONITOR_PROGRAM, "--source", "simulated", "--count", "1"},
         std::nullopt,
         "sensor-monitor: cannot write the readings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out);
        // Through a shell, which alone can give the program a standard output of its own.
        std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"};
        command.insert(command.end(), c.command.begin(), c.command.end());
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(command);
        EXPECT_EQ(end.status, 1) << end.errors;
        std::string said = c.message;
        if (c.picture) {
            said += c.picture->string() + " written, but its path cannot be written";
            EXPECT_TRUE(platform::PngFile::read(c.picture->string())) << *c.picture;
        }
        EXPECT_NE(end.errors.find(said + ": No space left on device\n"), std::string::npos)
            << end.errors;
    }
}

} // namespace
