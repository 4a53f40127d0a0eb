// Every program ends when told to by SIGINT (Ctrl+C) or SIGTERM, as it ends at its own end:
// the files it writes whole, its settings saved, and then by the signal itself, so that whoever
// started it sees what ended it. Each runs as a shell starts a foreground program, and gets the
// signal once it is well under way in a run that would otherwise go on for a minute or more.
#include "platform/foundation/PropertyListFile.h"
#include "platform/image/PngFile.h"
#include "platform/motion/SensorRecording.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The settings file of the program or product with that identifier, under the run's folder
// (its XDG_CONFIG_HOME is the folder "config" there).
fs::path settingsOf(const fs::path &folder, const std::string &identifier) {
    return folder / "config" / identifier / "UserDefaults.plist";
}

// Whether the process has a handler of its own for the signal (its status in /proc says so).
bool catches(pid_t process, int signal) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
        }
    }
    return false;
}

void expectWholePicture(const fs::path &file, int width, int height) {
    const auto picture = platform::PngFile::read(file.string());
    ASSERT_TRUE(picture) << file << ": " << picture.error();
    EXPECT_EQ(picture.value().width(), width) << file;
    EXPECT_EQ(picture.value().height(), height) << file;
}

void expectSavedSettings(const fs::path &file) {
    EXPECT_EQ(platform::readPropertyListDictionary(file).outcome,
              platform::PropertyListReading::Outcome::read)
        << file;
}

// The frames PREFIX-1.png, PREFIX-2.png, ... that a program wrote into the folder are whole,
// and nothing else (a frame's file being written) was left there.
void expectWholeFrames(const fs::path &folder, const std::string &prefix, int width, int height) {
    int frames = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || name == "errors") {
            continue;
        }
        EXPECT_EQ(name.rfind(prefix + "-", 0), 0u) << "left behind: " << name;
        expectWholePicture(entry.path(), width, height);
        ++frames;
    }
    EXPECT_GE(frames, 1);
}

struct ProgramRun {
    const char *what;
    // The command line, over the run's own folder.
    std::function<std::vector<std::string>(const fs::path &folder)> command;
    // Whether the run is well under way.
    std::function<bool(const testsupport::ForegroundProgram &, const fs::path &folder)> running;
    // Checks what the run left, once it has ended.
    std::function<void(const fs::path &folder, const std::string &output)> leftWhole;
};

const std::string bundles = VORLUND_BUNDLES_DIR;
const std::string heldThenTurned =
    std::string(VORLUND_SOURCE_DIR) + "/tests/data/held-then-turned.rec";

bool printedALine(const testsupport::ForegroundProgram &program, const fs::path &) {
    return program.output().find('\n') != std::string::npos;
}

const ProgramRun runs[] = {
    {"sensor-monitor recording the simulated device",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM,
                 "--source",
                 "simulated",
                 "--sensors",
                 "accelerometer",
                 "--record",
                 (folder / "r.rec").string(),
                 "--orientation",
                 "1"};
     },
     printedALine,
     [](const fs::path &folder, const std::string &output) {
         const auto recording = platform::motion::SensorRecording::read(folder / "r.rec");
         ASSERT_TRUE(recording) << recording.error();
         EXPECT_EQ(recording.value().cutShort, "");
         // Each sample is recorded before it is printed.
         EXPECT_GE(recording.value().accelerometer.size(),
                   std::size_t(std::count(output.begin(), output.end(), '\n')));
         expectSavedSettings(settingsOf(folder, "sensor-monitor"));
     }},
    {"sensor-monitor replaying a minute",
     [](const fs::path &) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM, "--source", "replay:" + heldThenTurned, "--sensors",
                 "accelerometer"};
     },
     printedALine, [](const fs::path &, const std::string &) {}},
    {"instrument, headless",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_PROGRAM, "--headless",
                 "--bundle",         bundles + "/magnetometer",
                 "--source",         "simulated",
                 "--seconds",        "60",
                 "--output",         (folder / "instrument.png").string()};
     },
     // The launch has saved its count of starts.
     [](const testsupport::ForegroundProgram &, const fs::path &folder) {
         return fs::exists(settingsOf(folder, "org.example.zelvora"));
     },
     [](const fs::path &folder, const std::string &) {
         expectWholePicture(folder / "instrument.png", 320, 480);
         expectSavedSettings(settingsOf(folder, "org.example.zelvora"));
     }},
    {"instrument's GPS distance screen, headless",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_PROGRAM,
                 "--gps-distance",
                 "--headless",
                 "--source",
                 "simulated",
                 "--seconds",
                 "60",
                 "--output",
                 (folder / "gps.png").string()};
     },
     // It shows nothing outside before its end: it is under way once it takes the signals.
     [](const testsupport::ForegroundProgram &program, const fs::path &) {
         return catches(program.pid(), SIGINT) && catches(program.pid(), SIGTERM);
     },
     [](const fs::path &folder, const std::string &) {
         expectWholePicture(folder / "gps.png", 320, 480);
     }},
    {"instrument-frame, headless",
     [](const fs::path &folder) -> std::vector<std::string> {
         std::string times = "0.1";
         for (int second = 1; second <= 60; ++second) {
             times += "," + std::to_string(second);
         }
         return {INSTRUMENT_FRAME_PROGRAM,
                 "--headless",
                 "--app",
                 "acceleration",
                 "--size",
                 "320x480",
                 "--frames",
                 times,
                 "--output",
                 (folder / "frame").string()};
     },
     [](const testsupport::ForegroundProgram &, const fs::path &folder) {
         return fs::exists(folder / "frame-1.png");
     },
     [](const fs::path &folder, const std::string &output) {
         expectWholeFrames(folder, "frame", 320, 480);
         // What it prints at its own end.
         EXPECT_NE(output.find("mode "), std::string::npos) << output;
     }},
    {"scene-window, headless",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {SCENE_WINDOW_PROGRAM,
                 "--headless",
                 "--frames",
                 "100000",
                 "--output",
                 (folder / "scene").string(),
                 std::string(VORLUND_SOURCE_DIR) + "/app/scenewindow/viewports.xml"};
     },
     printedALine,
     [](const fs::path &folder, const std::string &) {
         expectWholeFrames(folder, "scene", 160, 120);
     }},
};

// One run of a program in a folder of its own, which also holds its settings, state, data and
// cache folders.
struct SignalledRun {
    SignalledRun(const ProgramRun &run, int signal) : signal(signal) {
        const fs::path config = folder.path() / "config";
        const fs::path state = folder.path() / "state";
        const fs::path data = folder.path() / "data";
        const fs::path cache = folder.path() / "cache";
        const testsupport::ScopedEnvironment environment{{"XDG_CONFIG_HOME", config.c_str()},
                                                         {"XDG_STATE_HOME", state.c_str()},
                                                         {"XDG_DATA_HOME", data.c_str()},
                                                         {"XDG_CACHE_HOME", cache.c_str()},
                                                         {"TZ", "UTC"},
                                                         {"DISPLAY", nullptr},
                                                         {"WAYLAND_DISPLAY", nullptr}};
        program = std::make_unique<testsupport::ForegroundProgram>(run.command(folder.path()),
                                                                   folder.path() / "errors");
    }

    const int signal;
    testsupport::TemporaryFolder folder;
    std::unique_ptr<testsupport::ForegroundProgram> program;
};

TEST(ProgramSignalsTest, EachProgramEndsBySIGINTAndSIGTERMWithItsFilesWhole) {
    for (const ProgramRun &run : runs) {
        // The two runs of a program go at once: most of a run is waiting for its start. Under
        // the sanitizers, whose programs start slowly, each program gets one of the signals,
        // the rows taking turns.
        const bool everySignal = !testsupport::sanitizedBuild;
        const int turn = (&run - std::begin(runs)) % 2 == 0 ? SIGINT : SIGTERM;
        std::vector<std::unique_ptr<SignalledRun>> started;
        for (const int signal : {SIGINT, SIGTERM}) {
            if (everySignal || signal == turn) {
                started.push_back(std::make_unique<SignalledRun>(run, signal));
            }
        }
        for (const auto &one : started) {
            SCOPED_TRACE(std::string(run.what) + ", " + sigabbrev_np(one->signal));
            EXPECT_TRUE(one->program->waitUntil(
                [&] { return run.running(*one->program, one->folder.path()); },
                std::chrono::seconds(120)))
                << "never under way";
            EXPECT_EQ(kill(one->program->pid(), one->signal), 0);
        }
        for (const auto &one : started) {
            SCOPED_TRACE(std::string(run.what) + ", " + sigabbrev_np(one->signal));
            const std::optional<int> status = one->program->waitForEnd(std::chrono::seconds(30));
            if (!status) {
                continue; // a failure named already
            }
            std::ostringstream errors;
            errors << std::ifstream(one->folder.path() / "errors").rdbuf();
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == one->signal)
                << "status " << testsupport::exitCodeOf(*status) << "\n"
                << errors.str();
            run.leftWhole(one->folder.path(), one->program->output());
        }
    }
}

} // namespace
