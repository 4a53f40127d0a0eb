// Every program started with standard streams closed, as a shell's `<&-`, `>&-` and `2>&-` close
// them, alone and together: a file the program opens never takes a closed stream's place, so no
// file but the one asked for (a picture, a recording) holds what the program prints or says, and
// that one holds only its own. A program that cannot print what it is there to print (the
// readings, a picture's path) says so and ends with status 1; otherwise it runs as with the
// stream on /dev/null. The recording once held the readings printed between its samples.
#include "platform/image/PngFile.h"
#include "platform/motion/SensorRecording.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TextOccurrences.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct StreamsProgram {
    const char *what;
    // The command line, writing the file asked for.
    std::function<std::vector<std::string>(const fs::path &written)> command;
    // The file asked for, in the run's folder "out".
    const char *written;
    // What each line it prints holds: the path of the file written when none.
    const char *printed;
    // What it says when it cannot print, "W" standing for the file written.
    const char *cannotPrint;
    // Its settings file under the settings folder, damaged before the run, so that the program
    // says so on standard error once its own files are open; none for a program without one.
    const char *settings;
};

const StreamsProgram streamsPrograms[] = {
    {"sensor-monitor --record",
     [](const fs::path &written) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM, "--source", "simulated", "--count", "3", "--record",
                 written.string()};
     },
     "f.rec", "Accelerometer x=", "sensor-monitor: cannot write the readings: Bad file descriptor",
     "sensor-monitor/UserDefaults.plist"},
    {"instrument --output",
     [](const fs::path &written) { return apptest::headlessInstrument(written, "0.5"); },
     "picture.png", nullptr,
     "instrument: W written, but its path cannot be written: Bad file descriptor",
     "org.example.zelvora/UserDefaults.plist"},
    {"instrument-frame --output",
     [](const fs::path &written) {
         return apptest::headlessInstrumentFrame(written.parent_path() / "frame", "0.1");
     },
     "frame-1.png", nullptr,
     "instrument-frame: W written, but its path cannot be written: Bad file descriptor",
     "org.example.zelvora/UserDefaults.plist"},
    {"scene-window --output",
     [](const fs::path &written) {
         return apptest::headlessSceneWindow(written.parent_path() / "scene", "1");
     },
     "scene-1.png", nullptr,
     "scene-window: W written, but its path cannot be written: Bad file descriptor", nullptr},
};

// What the program says of its damaged settings file.
constexpr const char *saidOfTheSettings = "cannot be used (not an XML property list)";

struct StreamSet {
    const char *what;
    std::vector<int> closed;
};

const StreamSet streamSets[] = {
    {"standard input closed", {STDIN_FILENO}},
    {"standard output closed", {STDOUT_FILENO}},
    {"standard error closed", {STDERR_FILENO}},
    {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
};

bool closes(const StreamSet &set, int stream) {
    return std::find(set.closed.begin(), set.closed.end(), stream) != set.closed.end();
}

struct StreamsRun {
    const StreamsProgram &program;
    testsupport::TemporaryFolder folder;
    testsupport::ProgramEnd end;

    fs::path written() const { return folder.path() / "out" / program.written; }
    std::string printed() const {
        return program.printed != nullptr ? program.printed : written().string();
    }
};

// What the run left: the file asked for is whole and its own, and no other file holds a line
// the program printed or said.
void expectOnlyTheFileAskedFor(const StreamsRun &run) {
    if (fs::path(run.program.written).extension() == ".rec") {
        const auto recording = platform::motion::SensorRecording::read(run.written());
        ASSERT_TRUE(recording) << recording.error();
        EXPECT_EQ(recording.value().cutShort, "");
    } else {
        EXPECT_TRUE(platform::PngFile::read(run.written().string())) << run.written();
    }
    for (const auto &entry : fs::recursive_directory_iterator(run.folder.path())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string contents = testsupport::contentsOf(entry.path());
        for (const std::string &line : {run.printed(), std::string(saidOfTheSettings)}) {
            EXPECT_EQ(contents.find(line), std::string::npos)
                << entry.path() << " holds \"" << line << "\"";
        }
    }
}

TEST(ProgramClosedStreamsTest, NoFileButTheOneAskedForHoldsWhatAProgramPrintsOrSays) {
    for (const StreamSet &set : streamSets) {
        SCOPED_TRACE(set.what);
        // The programs of one set run at once: most of a run is its start.
        std::vector<std::unique_ptr<StreamsRun>> runs;
        std::vector<std::thread> running;
        for (const StreamsProgram &program : streamsPrograms) {
            runs.push_back(std::unique_ptr<StreamsRun>(new StreamsRun{program, {}, {}}));
            StreamsRun &run = *runs.back();
            fs::create_directories(run.folder.path() / "out");
            if (program.settings != nullptr) {
                const fs::path settings = run.folder.path() / "config" / program.settings;
                fs::create_directories(settings.parent_path());
                std::ofstream(settings) << "damaged settings";
            }
            testsupport::ProgramLimits limits;
            limits.closedStreams = set.closed;
            running.emplace_back([&run, limits] {
                run.end = testsupport::runProgramToEnd(
                    apptest::inProgramFoldersWithoutDisplay(run.folder.path(),
                                                            run.program.command(run.written())),
                    limits);
            });
        }
        for (std::thread &thread : running) {
            thread.join();
        }
        for (const auto &run : runs) {
            SCOPED_TRACE(run->program.what);
            const bool outputClosed = closes(set, STDOUT_FILENO);
            EXPECT_EQ(run->end.status, outputClosed ? 1 : 0) << run->end.errors;
            if (!outputClosed) {
                EXPECT_NE(run->end.output.find(run->printed()), std::string::npos)
                    << run->end.output;
            }
            if (!closes(set, STDERR_FILENO)) {
                const std::string &errors = run->end.errors;
                if (run->program.settings != nullptr) {
                    EXPECT_EQ(testsupport::occurrences(errors, saidOfTheSettings), 1u) << errors;
                }
                std::string cannotPrint = run->program.cannotPrint;
                if (const std::size_t at = cannotPrint.find(": W "); at != std::string::npos) {
                    cannotPrint.replace(at + 2, 1, run->written().string());
                }
                EXPECT_EQ(testsupport::occurrences(errors, cannotPrint + "\n"),
                          outputClosed ? 1u : 0u)
                    << errors;
            }
            expectOnlyTheFileAskedFor(*run);
        }
    }
}

} // namespace
