// Every program that draws with OpenGL runs to its end with the user's home, its settings and
// its cache folder on a full disk (a small file system filled to its last byte). Mesa's shader
// cache would go there too, and its cache thread ends a process by SIGBUS when it writes into an
// index file that the full disk cannot hold. What the programs draw goes to a disk with room.
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallFullFileSystem.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FullDiskRun {
    const char *what;
    // The command line; pictures go into the folder, on a disk with room.
    std::function<std::vector<std::string>(const fs::path &folder)> command;
    // A file the run writes there at its end.
    const char *writes;
};

const FullDiskRun fullDiskRuns[] = {
    {"instrument, headless",
     [](const fs::path &folder) {
         return apptest::headlessInstrument(folder / "instrument.png", "1");
     },
     "instrument.png"},
    {"instrument's GPS distance screen, headless",
     [](const fs::path &folder) { return apptest::headlessGPSDistance(folder / "gps.png", "1"); },
     "gps.png"},
    {"instrument-frame, headless",
     [](const fs::path &folder) { return apptest::headlessInstrumentFrame(folder / "frame", "1"); },
     "frame-1.png"},
    {"scene-window, headless",
     [](const fs::path &folder) { return apptest::headlessSceneWindow(folder / "scene", "1"); },
     "scene-1.png"},
};

TEST(ProgramFullDiskTest, EveryProgramThatDrawsRunsToItsEndWithItsHomeOnAFullDisk) {
    if (const std::string whyNot = testsupport::SmallFullFileSystem::whyNotHere();
        !whyNot.empty()) {
        GTEST_SKIP() << "no small full file system can be made here: " << whyNot;
    }
    struct Started {
        const FullDiskRun &run;
        testsupport::TemporaryFolder folder;
        std::unique_ptr<testsupport::ForegroundProgram> program;
    };
    std::vector<std::unique_ptr<Started>> started;
    // The runs go at once: most of a run is its start.
    for (const FullDiskRun &run : fullDiskRuns) {
        std::unique_ptr<Started> one(new Started{run, {}, nullptr});
        const fs::path home = one->folder.path() / "full";
        const testsupport::SmallFullFileSystem full(home);
        // Mesa's own settings of its cache are the user's: none here.
        const testsupport::ScopedEnvironment environment{
            {"HOME", home.c_str()},
            {"XDG_CONFIG_HOME", (home / ".config").c_str()},
            {"XDG_STATE_HOME", (home / ".local/state").c_str()},
            {"XDG_DATA_HOME", (home / ".local/share").c_str()},
            {"XDG_CACHE_HOME", (home / ".cache").c_str()},
            {"MESA_SHADER_CACHE_DISABLE", nullptr},
            {"MESA_GLSL_CACHE_DISABLE", nullptr},
            {"MESA_SHADER_CACHE_DIR", nullptr},
            {"MESA_GLSL_CACHE_DIR", nullptr},
            {"TZ", "UTC"},
            {"DISPLAY", nullptr},
            {"WAYLAND_DISPLAY", nullptr}};
        one->program = std::make_unique<testsupport::ForegroundProgram>(
            full.command(run.command(one->folder.path())), one->folder.path() / "errors");
        started.push_back(std::move(one));
    }
    for (const auto &one : started) {
        SCOPED_TRACE(one->run.what);
        const std::optional<int> status = one->program->waitForEnd(std::chrono::seconds(120));
        if (!status) {
            continue; // a failure named already
        }
        std::ostringstream errors;
        errors << std::ifstream(one->folder.path() / "errors").rdbuf();
        EXPECT_EQ(testsupport::exitCodeOf(*status), 0) << errors.str();
        EXPECT_TRUE(fs::exists(one->folder.path() / one->run.writes));
    }
}

} // namespace
