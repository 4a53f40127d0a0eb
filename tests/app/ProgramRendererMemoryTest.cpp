// The programs that draw under a limit of the address space that leaves little room for the
// renderer, offscreen and in a window (on an X server of the test's own): where its driver
// (Mesa's, with LLVM's hundred megabytes) finds no room to load, Mesa's loader says only that it
// found no driver; the program's last line says what happened, as running out of memory, with
// status 1. Just above, where the driver loads and its context then finds no memory, a program
// in a window ends out of memory as offscreen, never by a crash. The sanitizers' runtimes
// reserve far more address space than such a limit leaves: these tests run in the plain build
// alone.
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A drawing program run a moment: how it names itself in what it says, and its command.
struct DrawingRun {
    const char *name;
    std::vector<std::string> command;
};

// Each program that draws, offscreen or in a window, its pictures in the folder. The GPS
// distance screen's window stays until it is closed; it starts as the instrument's does.
std::vector<DrawingRun> drawingRuns(const fs::path &folder, bool inAWindow) {
    if (!inAWindow) {
        return {{"instrument", apptest::headlessInstrument(folder / "i.png", "0.5")},
                {"instrument", apptest::headlessGPSDistance(folder / "g.png", "0.5")},
                {"instrument-frame", apptest::headlessInstrumentFrame(folder / "f", "0.5")},
                {"scene-window", apptest::headlessSceneWindow(folder / "s", "1")}};
    }
    std::ofstream(folder / "script.txt") << "wait 0.5\n";
    return {{"instrument",
             {INSTRUMENT_PROGRAM, "--bundle", VORLUND_BUNDLES_DIR "/magnetometer", "--source",
              "simulated", "--script", (folder / "script.txt").string()}},
            {"instrument-frame",
             {INSTRUMENT_FRAME_PROGRAM, "--frames", "0.5", "--output", (folder / "f").string()}},
            {"scene-window",
             {SCENE_WINDOW_PROGRAM, "--frames", "1", "--output", (folder / "s").string(),
              VORLUND_SOURCE_DIR "/app/scenewindow/viewports.xml"}}};
}

// The last line a program said.
std::string lastLine(const std::string &errors) {
    const std::size_t end = errors.size() - (errors.ends_with('\n') ? 1 : 0);
    const std::size_t start = errors.rfind('\n', end == 0 ? 0 : end - 1);
    return errors.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Runs the programs under limits, offscreen (without a display) or in a window (with a desktop
// of the test's).
class DrawingUnderALimit {
protected:
    // Whether they can run so; the reason they cannot in `skip`.
    bool canRun(bool inAWindow, std::string &skip) {
        if (testsupport::sanitizedBuild) {
            skip = "the sanitizers' runtimes do not start under an address-space limit";
            return false;
        }
        if (inAWindow) {
            _desktop = std::make_unique<testsupport::VirtualDesktop>(
                testsupport::VirtualDesktop::WindowManager::none);
            skip = _desktop->notRunReason();
        }
        return skip.empty();
    }

    // The program run as `prlimit --as=<megabytes>000000` runs it.
    static testsupport::ProgramEnd underLimit(int megabytes, const DrawingRun &run) {
        std::vector<std::string> limited = {testsupport::findOnPath("prlimit"),
                                            "--as=" + std::to_string(megabytes) + "000000"};
        limited.insert(limited.end(), run.command.begin(), run.command.end());
        return testsupport::runProgramToEnd(limited, {}, std::chrono::seconds(60));
    }

    const testsupport::TemporaryFolder folder;
    const testsupport::ScopedEnvironment environment =
        apptest::programFoldersWithoutDisplay(folder.path());

private:
    std::unique_ptr<testsupport::VirtualDesktop> _desktop;
};

// Offscreen and in a window.
class ProgramRendererMemoryTest : public testing::TestWithParam<bool>,
                                  protected DrawingUnderALimit {
protected:
    void SetUp() override {
        if (std::string skip; !canRun(GetParam(), skip)) {
            GTEST_SKIP() << skip;
        }
    }
};

TEST_P(ProgramRendererMemoryTest, WhereTheDriverFindsNoRoomTheProgramSaysItRanOut) {
    for (const int megabytes : {150, 200, 250}) {
        for (const DrawingRun &run : drawingRuns(folder.path(), GetParam())) {
            SCOPED_TRACE(run.command[0] + " under " + std::to_string(megabytes) + " MB");
            const testsupport::ProgramEnd end = underLimit(megabytes, run);
            EXPECT_EQ(end.status, 1) << end.errors;
            const std::string said = lastLine(end.errors);
            EXPECT_TRUE(said.starts_with(std::string(run.name) +
                                         ": out of memory: the renderer's driver cannot be "
                                         "loaded (") &&
                        said.ends_with(": failed to map segment from shared object)"))
                << end.errors;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Offscreen, ProgramRendererMemoryTest, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(InAWindow, ProgramRendererMemoryTest, testing::Values(true));

// In a window as offscreen (ProgramMemoryTest): where the driver loads, a program runs, or ends
// out of memory in its last line with status 1, never by a crash; the window's start-up, which
// waits a moment on a crash for the display's hang-up, must not hide what the crash came of.
class ProgramInAWindowMemoryTest : public testing::Test, protected DrawingUnderALimit {
protected:
    void SetUp() override {
        if (std::string skip; !canRun(true, skip)) {
            GTEST_SKIP() << skip;
        }
    }
};

TEST_F(ProgramInAWindowMemoryTest, UnderAnyLimitItRunsOrRunsOutButNeverCrashes) {
    for (const int megabytes : {300, 330, 400, 600, 1000}) {
        for (const DrawingRun &run : drawingRuns(folder.path(), true)) {
            SCOPED_TRACE(run.command[0] + " under " + std::to_string(megabytes) + " MB");
            const testsupport::ProgramEnd end = underLimit(megabytes, run);
            EXPECT_TRUE(end.status == 0 || end.status == 1) << end.status << ": " << end.errors;
            if (end.status == 1) {
                EXPECT_TRUE(
                    lastLine(end.errors).starts_with(std::string(run.name) + ": out of memory"))
                    << end.errors;
            }
        }
    }
}

} // namespace
