// What every program does when the system refuses it threads: under a limit of the user's
// threads and processes (`ulimit -u`), a program runs whole, or goes on without what a thread
// it could not start was for, saying so in one line, or ends with status 1 and one line that
// names the thread and why; never by a signal (an abort) or a hang (the deadline). The limit
// binds no process of root's: each program runs as a user that nothing else runs as.
//
// The lowest limits, measured on 8 processors with the renderer on the program's thread: at
// which each runs, and at which it runs whole (the instrument's usage records and network watch,
// and Mesa's shader cache in each of its screens, take a thread each):
//
//   program                     offscreen        in a window
//   sensor-monitor              4, whole 4       -
//   instrument                  4, whole 7       7, whole 10
//   instrument --gps-distance   4, whole 5       7, whole 8
//   instrument-frame            4, whole 5       7, whole 8
//   scene-window                3, whole 4       6, whole 7
//
// ThreadSanitizer's runtime takes a thread more; the rows span each threshold by a little more
// than that. A limit with room for the renderer's own threads and the reserve beside them
// (RendererThreads.h) runs whole with them. The GPS distance screen's window, which stays until
// it is closed, starts as the instrument's does.
#include "platform/gl/RendererThreads.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnusedUser.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string bundle = VORLUND_BUNDLES_DIR "/magnetometer";

struct LimitedProgram {
    const char *what;
    // How it names itself in what it says.
    const char *name;
    std::function<std::vector<std::string>(const fs::path &folder)> command;
    // The limits it runs under: the first too low for it to start, the last with room for all.
    std::vector<rlim_t> limits;
    // Whether it runs in a window on an X server of the test's, or offscreen without a display.
    bool inAWindow = false;
};

// A limit with room for the renderer's own threads beside the program's.
rlim_t roomForTheRenderer() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    // The threads a program runs before the renderer decides, and a few to spare.
    return rlim_t(platform::rendererThreadsWanted(CPU_COUNT(&allowed)) +
                  platform::programThreadReserve + 16);
}

// The script the instrument plays in its window, in the test's folder.
fs::path windowScript(const fs::path &folder) {
    return folder / "script.txt";
}

std::vector<LimitedProgram> limitedPrograms() {
    return {
        {"sensor-monitor",
         "sensor-monitor",
         [](const fs::path &) -> std::vector<std::string> {
             return {SENSOR_MONITOR_PROGRAM, "--source", "simulated", "--count", "3"};
         },
         {2, 3, 4, 5, 6}},
        {"instrument, headless",
         "instrument",
         [](const fs::path &folder) {
             return apptest::headlessInstrument(folder / "i.png", "0.5");
         },
         {2, 3, 4, 5, 6, 7, 8, 10, roomForTheRenderer()}},
        {"instrument --gps-distance, headless",
         "instrument",
         [](const fs::path &folder) {
             return apptest::headlessGPSDistance(folder / "g.png", "0.5");
         },
         {2, 3, 4, 5, 6, 10, roomForTheRenderer()}},
        {"instrument-frame, headless",
         "instrument-frame",
         [](const fs::path &folder) {
             return apptest::headlessInstrumentFrame(folder / "f", "0.5");
         },
         {2, 3, 4, 5, 6, 10, roomForTheRenderer()}},
        {"scene-window, headless",
         "scene-window",
         [](const fs::path &folder) { return apptest::headlessSceneWindow(folder / "s", "1"); },
         {2, 3, 4, 5, 10, roomForTheRenderer()}},
        {"instrument in a window",
         "instrument",
         [](const fs::path &folder) -> std::vector<std::string> {
             return {INSTRUMENT_PROGRAM,
                     "--bundle",
                     bundle,
                     "--source",
                     "simulated",
                     "--script",
                     windowScript(folder).string()};
         },
         {3, 4, 5, 6, 7, 8, 9, 10, 11, roomForTheRenderer()},
         true},
        {"instrument-frame in a window",
         "instrument-frame",
         [](const fs::path &folder) -> std::vector<std::string> {
             return {INSTRUMENT_FRAME_PROGRAM, "--frames", "0.5", "--output",
                     (folder / "f").string()};
         },
         {3, 5, 6, 7, 8, 9, roomForTheRenderer()},
         true},
        {"scene-window in a window",
         "scene-window",
         [](const fs::path &folder) -> std::vector<std::string> {
             return {SCENE_WINDOW_PROGRAM,
                     "--frames",
                     "1",
                     "--output",
                     (folder / "s").string(),
                     VORLUND_SOURCE_DIR "/app/scenewindow/viewports.xml"};
         },
         {3, 4, 5, 6, 7, 8, roomForTheRenderer()},
         true},
    };
}

const LimitedProgram &limitedProgram(const std::string &what) {
    static const std::vector<LimitedProgram> programs = limitedPrograms();
    return *std::find_if(programs.begin(), programs.end(),
                         [&](const LimitedProgram &program) { return program.what == what; });
}

// ASAN_OPTIONS with LeakSanitizer's check at the end of a run turned off: the check stops the
// program's threads from a task of its own, which the limit refuses a program that has used its
// last one. Every other test looks for leaks.
std::string withoutLeakCheck() {
    const char *former = std::getenv("ASAN_OPTIONS");
    return (former != nullptr && former[0] != '\0' ? std::string(former) + ":" : std::string()) +
           "detect_leaks=0";
}

class ProgramThreadLimitTest : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        if (const std::optional<std::string> reason = testsupport::UnusedUser::notRunReason()) {
            GTEST_SKIP() << reason->c_str();
        }
        _user.emplace();
        for (const char *sub : {"home", "config", "state", "data", "cache", "runtime"}) {
            fs::create_directory(folder.path() / sub);
        }
        ::chmod((folder.path() / "runtime").c_str(), 0700);
        _user->own(folder.path());
    }

    // Runs the program under each of its limits, as the user, and checks how each run ended.
    void runUnderItsLimits(const LimitedProgram &program) {
        for (std::size_t row = 0; row < program.limits.size(); ++row) {
            const rlim_t limit = program.limits[row];
            SCOPED_TRACE(std::string(program.what) + " under ulimit -u " + std::to_string(limit));
            const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
                program.command(folder.path()), {.user = _user->id(), .tasks = limit},
                std::chrono::seconds(180));
            const std::vector<std::string> lines = testsupport::linesOf(end.errors);
            const std::string refusal = std::string(program.name) + ": cannot start ";
            ASSERT_TRUE(end.status == 0 || end.status == 1) << "status " << end.status << "\n"
                                                            << end.errors;
            if (end.status == 1) {
                // One line that names the thread and why.
                ASSERT_EQ(lines.size(), 1u) << end.errors;
                EXPECT_EQ(lines[0].rfind(refusal, 0), 0u) << end.errors;
                EXPECT_NE(lines[0].find(": Resource temporarily unavailable"), std::string::npos)
                    << end.errors;
            } else {
                // What it goes without, each in a line of its own.
                for (const std::string &line : lines) {
                    EXPECT_EQ(line.rfind(refusal, 0), 0u) << end.errors;
                    EXPECT_NE(line.find("; "), std::string::npos) << end.errors;
                }
            }
            if (row == 0) {
                EXPECT_EQ(end.status, 1) << "too few threads for any program to start";
            }
            if (row + 1 == program.limits.size()) {
                EXPECT_EQ(end.status, 0) << end.errors;
                EXPECT_EQ(end.errors, "");
            }
        }
    }

    const testsupport::TemporaryFolder folder;
    // The programs' folders in the test's, which the user owns.
    const testsupport::ScopedEnvironment environment{
        {"HOME", (folder.path() / "home").c_str()},
        {"XDG_CONFIG_HOME", (folder.path() / "config").c_str()},
        {"XDG_STATE_HOME", (folder.path() / "state").c_str()},
        {"XDG_DATA_HOME", (folder.path() / "data").c_str()},
        {"XDG_CACHE_HOME", (folder.path() / "cache").c_str()},
        {"XDG_RUNTIME_DIR", (folder.path() / "runtime").c_str()},
        {"WAYLAND_DISPLAY", nullptr},
        // The programs decide for the renderer themselves; under ThreadSanitizer, which cannot
        // follow the renderer's threads, it draws on the program's (tests/CMakeLists.txt).
        {"LP_NUM_THREADS", testsupport::threadSanitizedBuild ? "0" : nullptr},
        {"ASAN_OPTIONS", withoutLeakCheck().c_str()}};

private:
    std::optional<testsupport::UnusedUser> _user;
};

TEST_P(ProgramThreadLimitTest, RunsGoesOnWithoutOrEndsInOneLine) {
    const LimitedProgram &program = limitedProgram(GetParam());
    if (!program.inAWindow) {
        const testsupport::ScopedEnvironment noDisplay{{"DISPLAY", nullptr}};
        runUnderItsLimits(program);
        return;
    }
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    std::ofstream(windowScript(folder.path())) << "wait 0.5\n";
    runUnderItsLimits(program);
}

// A suite, and so a test of its own for CTest, for each program: the runs of one take minutes
// in a sanitized build on a loaded machine, all of them together longer than a test is given.
INSTANTIATE_TEST_SUITE_P(SensorMonitor, ProgramThreadLimitTest, testing::Values("sensor-monitor"));
INSTANTIATE_TEST_SUITE_P(HeadlessInstrument, ProgramThreadLimitTest,
                         testing::Values("instrument, headless"));
INSTANTIATE_TEST_SUITE_P(HeadlessGPSDistance, ProgramThreadLimitTest,
                         testing::Values("instrument --gps-distance, headless"));
INSTANTIATE_TEST_SUITE_P(HeadlessInstrumentFrame, ProgramThreadLimitTest,
                         testing::Values("instrument-frame, headless"));
INSTANTIATE_TEST_SUITE_P(HeadlessSceneWindow, ProgramThreadLimitTest,
                         testing::Values("scene-window, headless"));
INSTANTIATE_TEST_SUITE_P(InstrumentInAWindow, ProgramThreadLimitTest,
                         testing::Values("instrument in a window"));
INSTANTIATE_TEST_SUITE_P(InstrumentFrameInAWindow, ProgramThreadLimitTest,
                         testing::Values("instrument-frame in a window"));
INSTANTIATE_TEST_SUITE_P(SceneWindowInAWindow, ProgramThreadLimitTest,
                         testing::Values("scene-window in a window"));

} // namespace
