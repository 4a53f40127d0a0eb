// Every program that draws with OpenGL runs to its end with the user's home, its settings and
// its cache folder on a full disk (a small file system filled to its last byte), saying once
// that its usage records are not written. Mesa's shader cache would go there too, and its cache
// thread ends a process by SIGBUS when it writes into an index file that the full disk cannot
// hold. What the programs draw goes to a disk with room there; on a full disk, each file a
// program writes as it runs (pictures, screenshots, recordings) fails saying which and why.
#include "platform/motion/SensorRecording.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallFullFileSystem.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // What it says once on standard error of the full home, after the home's path; or nothing.
    const char *saysOnce;
};

const FullDiskRun fullDiskRuns[] = {
    {"instrument, headless",
     [](const fs::path &folder) {
         return apptest::headlessInstrument(folder / "instrument.png", "1");
     },
     "instrument.png",
     // Its usage records, which the run goes on without.
     "/.local/state/org.example.zelvora/analytics.jsonl: No space left on device"},
    {"instrument's GPS distance screen, headless",
     [](const fs::path &folder) { return apptest::headlessGPSDistance(folder / "gps.png", "1"); },
     "gps.png", nullptr},
    {"instrument-frame, headless",
     [](const fs::path &folder) { return apptest::headlessInstrumentFrame(folder / "frame", "1"); },
     "frame-1.png", nullptr},
    {"scene-window, headless",
     [](const fs::path &folder) { return apptest::headlessSceneWindow(folder / "scene", "1"); },
     "scene-1.png", nullptr},
};

// Each case runs its programs on small full file systems of its own, where they can be made.
class ProgramFullDiskTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string whyNot = testsupport::SmallFullFileSystem::whyNotHere();
            !whyNot.empty()) {
            GTEST_SKIP() << "no small full file system can be made here: " << whyNot;
        }
    }
};

TEST_F(ProgramFullDiskTest, EveryProgramThatDrawsRunsToItsEndWithItsHomeOnAFullDisk) {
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
        if (one->run.saysOnce) {
            const std::string said = (one->folder.path() / "full").string() + one->run.saysOnce;
            const std::string text = errors.str();
            EXPECT_NE(text.find(said), std::string::npos) << text;
            EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos) << text;
        }
    }
}

// A run whose files go to a small disk, its folder seen by the program as `disk`, which the run
// copies back into the test's folder `kept` once the program has ended (the disk goes with the
// program's mount namespace).
std::vector<std::string> keepingWhatIsLeft(const std::vector<std::string> &program,
                                           const fs::path &disk, const fs::path &kept) {
    std::vector<std::string> line{"/bin/sh",
                                  "-c",
                                  "disk=$1 kept=$2; shift 2; \"$@\"; status=$?\n"
                                  "cp -R \"$disk\"/. \"$kept\"/ || exit 125\n"
                                  "exit $status\n",
                                  "sh",
                                  disk.string(),
                                  kept.string()};
    line.insert(line.end(), program.begin(), program.end());
    return line;
}

struct WrittenAsItRuns {
    const char *what;
    // The command line, writing into the folder on the small disk.
    std::function<std::vector<std::string>(const fs::path &disk)> command;
    // The room the disk leaves for it.
    std::size_t room;
    // What the run is to say on standard error, the folder of the disk in the place of "D".
    const char *said;
};

const char *oldPicture = "a picture from before";

// The pictures fail at once, each leaving the picture of its name from before as it was; the
// recording, with room for some of its lines, fails once the disk is full.
const WrittenAsItRuns writtenAsItRuns[] = {
    {"sensor-monitor --record",
     [](const fs::path &disk) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM, "--source", "simulated", "--record",
                 (disk / "f.rec").string()};
     },
     16384, "sensor-monitor: D/f.rec: No space left on device: the recording stops after "},
    {"instrument --output",
     [](const fs::path &disk) { return apptest::headlessInstrument(disk / "picture.png", "0.5"); },
     0, "instrument: D/picture.png not written: "},
    {"instrument --gps-distance --output",
     [](const fs::path &disk) { return apptest::headlessGPSDistance(disk / "picture.png", "0.5"); },
     0, "instrument: D/picture.png not written: "},
    {"instrument --script, a screenshot",
     [](const fs::path &disk) -> std::vector<std::string> {
         std::vector<std::string> command = apptest::headlessInstrument(disk / "last.png", "1");
         command.resize(command.size() - 4); // the seconds and the output
         command.insert(command.end(), {"--script", (disk / "script").string()});
         return command;
     },
     0, "instrument: line 1: screenshot D/picture.png: "},
    {"instrument-frame",
     [](const fs::path &disk) { return apptest::headlessInstrumentFrame(disk / "picture", "1"); },
     0, "instrument-frame: D/picture-1.png not written: "},
    {"scene-window",
     [](const fs::path &disk) { return apptest::headlessSceneWindow(disk / "picture", "1"); }, 0,
     "scene-window: D/picture-1.png not written: "},
};

// Each file a program writes as it runs, on a disk that fills: the failure is said at once,
// naming the file and the cause, the program ends with status 1, and what was whole before
// stays whole (a picture from before, a recording's lines written before the disk filled).
TEST_F(ProgramFullDiskTest, EachFileWrittenAsAProgramRunsFailsSayingWhichAndWhy) {
    struct Started {
        const WrittenAsItRuns &run;
        testsupport::TemporaryFolder folder;
        std::unique_ptr<testsupport::ForegroundProgram> program;
    };
    std::vector<std::unique_ptr<Started>> started;
    for (const WrittenAsItRuns &run : writtenAsItRuns) {
        std::unique_ptr<Started> one(new Started{run, {}, nullptr});
        const fs::path &folder = one->folder.path();
        const fs::path disk = folder / "disk";
        const fs::path seed = folder / "seed";
        fs::create_directories(seed);
        fs::create_directories(folder / "kept");
        for (const char *name : {"picture.png", "picture-1.png"}) {
            std::ofstream(seed / name) << oldPicture;
        }
        std::ofstream(seed / "script") << "screenshot " << (disk / "picture.png").string() << "\n";
        const testsupport::SmallFullFileSystem small(disk, run.room);
        const testsupport::ScopedEnvironment environment =
            apptest::programFoldersWithoutDisplay(folder);
        one->program = std::make_unique<testsupport::ForegroundProgram>(
            small.command(keepingWhatIsLeft(run.command(disk), disk, folder / "kept"), seed),
            folder / "errors");
        started.push_back(std::move(one));
    }
    for (const auto &one : started) {
        SCOPED_TRACE(one->run.what);
        const std::optional<int> status = one->program->waitForEnd(std::chrono::seconds(120));
        if (!status) {
            continue; // a failure named already
        }
        const fs::path &folder = one->folder.path();
        std::ostringstream read;
        read << std::ifstream(folder / "errors").rdbuf();
        const std::string errors = read.str();
        EXPECT_EQ(testsupport::exitCodeOf(*status), 1) << errors;
        std::string said = one->run.said;
        said.replace(said.find("D/"), 1, (folder / "disk").string());
        EXPECT_EQ(errors.rfind(said, 0), 0u) << errors;
        EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        const fs::path kept = folder / "kept";
        for (const char *name : {"picture.png", "picture-1.png"}) {
            std::ostringstream picture;
            picture << std::ifstream(kept / name).rdbuf();
            EXPECT_EQ(picture.str(), oldPicture) << name;
        }
        if (!fs::exists(kept / "f.rec")) {
            continue;
        }
        // Every line it had written whole, and as many as it said.
        std::ifstream recording(kept / "f.rec", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(recording, line);) {
            lines.push_back(line);
        }
        std::ostringstream whole;
        whole << std::ifstream(kept / "f.rec", std::ios::binary).rdbuf();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(whole.str().back(), '\n');
        EXPECT_EQ(lines[0], "# vorlund sensor recording 1");
        EXPECT_GT(lines.size(), 1u);
        EXPECT_EQ(errors, said + std::to_string(lines.size() - 1) + " readings\n");
        const auto replayed = platform::motion::SensorRecording::read(kept / "f.rec");
        ASSERT_TRUE(replayed) << replayed.error();
        EXPECT_EQ(replayed.value().cutShort, "");
    }
}

} // namespace
