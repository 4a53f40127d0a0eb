// Every program runs as it runs without, under an allocator of the user's that the dynamic
// linker loads first (LD_PRELOAD of jemalloc or tcmalloc), and so does one under valgrind,
// whose tool takes the allocator's place too: it ends with the same status, says the same on
// standard error, and draws the same pictures (the monitor prints as many readings; the web
// view's page trial lays the page out the same). The sanitizers' runtimes replace the allocator
// themselves and must be loaded first: these tests run in the plain build alone.
#include "platform/web/WebPageTrial.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a run of a program made: how it ended, what it said on standard error, how many lines it
// printed, and the pictures it drew, by name (the page trial: what it measured of its frame).
struct Made {
    int status = -1;
    std::string errors;
    std::size_t lines = 0;
    std::map<std::string, std::string> pictures;

    friend bool operator==(const Made &, const Made &) = default;
};

std::ostream &operator<<(std::ostream &stream, const Made &made) {
    stream << "status " << made.status << ", " << made.lines << " lines, pictures";
    for (const auto &[name, bytes] : made.pictures) {
        stream << " " << name << " (" << bytes.size() << " bytes)";
    }
    return stream << ", errors:\n" << made.errors;
}

// A picture's size in pixels, as its PNG header gives it.
std::string sizeOfPicture(const std::string &png) {
    const auto number = [&png](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t index = at; index < at + 4 && index < png.size(); ++index) {
            value = value << 8 | static_cast<unsigned char>(png[index]);
        }
        return std::to_string(value);
    };
    return number(16) + "x" + number(20);
}

// A run of the program after the runner's words, in a folder of its own: its settings, state,
// data and cache there, and its pictures (only their sizes, where it draws other pictures on
// other runs); no display, so that it draws offscreen.
Made runCommand(const std::vector<std::string> &runner, const apptest::RunOnTheRecording &run,
                const fs::path &folder) {
    const std::vector<std::string> &command = run.command;
    std::vector<std::string> arguments = {testsupport::findOnPath("env"),
                                          "-u",
                                          "DISPLAY",
                                          "-u",
                                          "WAYLAND_DISPLAY",
                                          "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                          "XDG_STATE_HOME=" + (folder / "state").string(),
                                          "XDG_DATA_HOME=" + (folder / "data").string(),
                                          "XDG_CACHE_HOME=" + (folder / "cache").string()};
    arguments.insert(arguments.end(), runner.begin(), runner.end());
    arguments.insert(arguments.end(), command.begin(), command.end());
    const fs::path errors = folder / "errors";
    Made made;
    {
        testsupport::ForegroundProgram program(arguments, errors);
        if (const std::optional<int> status = program.waitForEnd(std::chrono::seconds(600))) {
            made.status = testsupport::exitCodeOf(*status);
        }
        made.lines = static_cast<std::size_t>(
            std::count(program.output().begin(), program.output().end(), '\n'));
    }
    made.errors = testsupport::contentsOf(errors);
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") {
            const std::string picture = testsupport::contentsOf(entry.path());
            made.pictures[entry.path().filename().string()] =
                run.drawsTheSameEachRun ? picture : sizeOfPicture(picture);
        }
    }
    return made;
}

// A script in the folder that runs the page trial's program after the runner's words. Written
// before any run starts: a program started meanwhile would hold it open for writing, and it
// could not be run.
void writePageTrialScript(const std::vector<std::string> &runner, const fs::path &folder) {
    std::ofstream text(folder / "web-page-trial");
    text << "#!/bin/sh\nexec";
    for (const std::string &word : runner) {
        text << " '" << word << "'";
    }
    text << " '" << platform::web::WebPageTrial::findProgram().string() << "' \"$@\"\n";
    text.close();
    fs::permissions(folder / "web-page-trial", fs::perms::owner_all);
}

// The web view's page trial of a small page, started through the folder's script.
Made runPageTrial(const fs::path &folder) {
    const fs::path script = folder / "web-page-trial";
    std::promise<platform::Outcome<platform::web::WebPageTrialMeasure>> ended;
    // The trial's ends come on its reaper's thread; nothing else is asked of this page.
    platform::web::WebPageTrial trial(
        script,
        {"file:///m/index.html", "<h1>North</h1><p>The needle <b>points</b> north.</p>", 320, 430,
         16},
        // Time for valgrind's pace.
        platform::web::WebPageLimits{.trialSeconds = 60},
        [](std::function<void()> block) { block(); },
        {{}, {}, [&ended](auto outcome) { ended.set_value(std::move(outcome)); }});
    std::future<platform::Outcome<platform::web::WebPageTrialMeasure>> outcome = ended.get_future();
    Made made;
    if (outcome.wait_for(std::chrono::seconds(600)) != std::future_status::ready) {
        ADD_FAILURE() << "the page trial did not end";
        return made;
    }
    const platform::Outcome<platform::web::WebPageTrialMeasure> measure = outcome.get();
    if (!measure) {
        made.status = 1;
        made.errors = measure.error();
        return made;
    }
    made.status = 0;
    made.pictures["frame"] = std::to_string(measure.value().frame.draws) + " things drawn, " +
                             std::to_string(measure.value().frame.height) + " high";
    return made;
}

// What the programs are called, and each one's run after the runner's words, in the folder: the
// runs on the test recording, and the page trial.
std::vector<std::string> programNames() {
    std::vector<std::string> names;
    for (const apptest::RunOnTheRecording &run : apptest::runsOnTheRecording({})) {
        names.push_back(run.what);
    }
    names.push_back("web-page-trial");
    return names;
}

Made runOnce(std::size_t program, const std::vector<std::string> &runner, const fs::path &folder) {
    const std::vector<apptest::RunOnTheRecording> recorded = apptest::runsOnTheRecording(folder);
    return program < recorded.size() ? runCommand(runner, recorded[program], folder)
                                     : runPageTrial(folder);
}

// The allocators' libraries as Debian installs them.
const std::string allocatorFolder = "/usr/lib/" ALLOCATOR_LIBRARY_ARCHITECTURE "/";

struct Runner {
    const char *what;
    // What it needs, for a test that cannot run without it.
    std::string needs;
    std::vector<std::string> words;
    // The one program run under it; none: every program.
    const char *only = nullptr;
};

TEST(ProgramAllocatorsTest, TheProgramsRunUnderAnAllocatorOfTheUsersOrValgrindAsWithout) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes replace the allocator and must be loaded first";
    }
    const std::string env = testsupport::findOnPath("env");
    const std::string valgrind = testsupport::findOnPath("valgrind");
    const std::string jemalloc = allocatorFolder + "libjemalloc.so.2";
    const std::string tcmalloc = allocatorFolder + "libtcmalloc_minimal.so.4";
    const testsupport::TemporaryFolder folder;
    const Runner runners[] = {
        {"jemalloc", jemalloc, {env, "LD_PRELOAD=" + jemalloc}},
        {"tcmalloc", tcmalloc, {env, "LD_PRELOAD=" + tcmalloc}},
        // Its reports go to files of their own (the C library's loader, say, reads strings a
        // word at a time, past their ends). It takes half a minute over a program that draws:
        // the monitor alone.
        {"valgrind",
         valgrind,
         {valgrind, "-q", "--log-file=" + (folder.path() / "valgrind-%p").string()},
         "sensor-monitor"},
    };
    for (const Runner &runner : runners) {
        if (runner.needs.empty() || !fs::exists(runner.needs)) {
            GTEST_SKIP() << "NOT RUN: no " << runner.what
                         << " (Debian's valgrind, libjemalloc2, libtcmalloc-minimal4)";
        }
    }
    // Every run at once, each in a folder of its own.
    struct Run {
        std::size_t program;
        const Runner *runner;
        fs::path folder;
        Made made;
    };
    const std::vector<std::string> names = programNames();
    std::vector<Run> runs;
    for (std::size_t program = 0; program < names.size(); ++program) {
        runs.push_back({program, nullptr, {}, {}});
        for (const Runner &runner : runners) {
            if (runner.only == nullptr || names[program] == runner.only) {
                runs.push_back({program, &runner, {}, {}});
            }
        }
    }
    for (std::size_t index = 0; index < runs.size(); ++index) {
        Run &run = runs[index];
        run.folder = folder.path() / std::to_string(index);
        fs::create_directories(run.folder);
        // For the page trial's run.
        writePageTrialScript(run.runner ? run.runner->words : std::vector<std::string>{},
                             run.folder);
    }
    std::vector<std::thread> running;
    for (Run &run : runs) {
        running.emplace_back([&run] {
            run.made =
                runOnce(run.program, run.runner ? run.runner->words : std::vector<std::string>{},
                        run.folder);
        });
    }
    for (std::thread &thread : running) {
        thread.join();
    }
    const Made *without = nullptr;
    for (const Run &run : runs) {
        if (run.runner == nullptr) {
            without = &run.made;
            SCOPED_TRACE(names[run.program]);
            EXPECT_EQ(run.made.status, 0) << run.made;
            EXPECT_FALSE(run.made.pictures.empty() && run.made.lines == 0) << run.made;
            continue;
        }
        SCOPED_TRACE(names[run.program] + " under " + run.runner->what);
        EXPECT_EQ(run.made, *without) << "without: " << *without << "\nunder it: " << run.made;
    }
}

} // namespace
