// Every program that replays a recording and draws it (the instrument, its GPS distance screen,
// instrument-frame) over recordings that a crash left ending in zeros, and recordings cut while
// they play: the whole lines replay and the cut is named; a cut during the replay is said once,
// naming the file and the line, and the program goes on with what it had. (sensor-monitor's own
// tests hold the same for it, with its readings counted.)
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GeneratedRecording.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileContents.h"

using testsupport::contentsOf;

namespace {

namespace fs = std::filesystem;

const std::string magnetometer = VORLUND_BUNDLES_DIR "/magnetometer";

// How many times the pattern matches a line of the text.
std::size_t linesMatching(const std::string &text, const std::string &pattern) {
    const std::regex line("(^|\n)" + pattern + "\n");
    return std::size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), line),
                                     std::sregex_iterator()));
}

// The text with the regular expression's special characters taken as they are.
std::string literally(const std::string &text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The programs' folders (settings, state, data, cache) in the test's folder, and no display.
class ProgramReplayTest : public testing::Test {
protected:
    // A program started as a shell starts one, its standard error in the file "errors".
    std::unique_ptr<testsupport::ForegroundProgram> start(const std::vector<std::string> &command) {
        return std::make_unique<testsupport::ForegroundProgram>(command, errors);
    }

    // Waits until the file "errors" holds a line the pattern matches (for at most a minute).
    bool waitForMessage(testsupport::ForegroundProgram &program, const std::string &pattern) {
        return program.waitUntil([&] { return linesMatching(contentsOf(errors), pattern) > 0; },
                                 std::chrono::seconds(60));
    }

    const testsupport::TemporaryFolder folder;
    const fs::path errors = folder.path() / "errors";
    const testsupport::ScopedEnvironment environment =
        apptest::programFoldersWithoutDisplay(folder.path());
};

// The command of a program that draws a replay of the file and ends by itself.
struct ReplayingProgram {
    const char *what;
    const char *name; // as its messages start
    std::function<std::vector<std::string>(const fs::path &recording, const fs::path &folder)>
        command;
};

const ReplayingProgram shortRuns[] = {
    {"instrument, its frames stepping the replay", "instrument",
     [](const fs::path &recording, const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_PROGRAM, "--headless",
                 "--bundle",         magnetometer,
                 "--source",         "replay:" + recording.string(),
                 "--frames",         "2",
                 "--output",         (folder / "instrument.png").string()};
     }},
    {"instrument's GPS distance screen", "instrument",
     [](const fs::path &recording, const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_PROGRAM,
                 "--gps-distance",
                 "--headless",
                 "--source",
                 "replay:" + recording.string(),
                 "--seconds",
                 "0.2",
                 "--output",
                 (folder / "gps.png").string()};
     }},
    {"instrument-frame", "instrument-frame",
     [](const fs::path &recording, const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_FRAME_PROGRAM, "--headless", "--replay",
                 recording.string(),       "--output",   (folder / "frame").string()};
     }},
};

// A crash or a power cut can leave a megabyte of zeros (or any other number) where a recording's
// last line was being written: every program replays the whole lines before and names the cut
// once, where a last line longer than the longest sample line refused the whole file before.
TEST_F(ProgramReplayTest, ARecordingEndingInZerosReplaysInEveryProgram) {
    const fs::path recording = folder.path() / "crashed.rec";
    ASSERT_TRUE(testsupport::writeRecordedSession(recording, 3));
    const std::string whole = contentsOf(recording);
    const std::size_t cutLine = std::size_t(std::count(whole.begin(), whole.end(), '\n')) + 1;
    std::ofstream(recording, std::ios::app | std::ios::binary) << std::string(1 << 20, '\0');
    for (const ReplayingProgram &program : shortRuns) {
        SCOPED_TRACE(program.what);
        const testsupport::ProgramEnd end =
            testsupport::runProgramToEnd(program.command(recording, folder.path()));
        EXPECT_EQ(end.status, 0) << end.errors;
        EXPECT_EQ(linesMatching(end.errors, std::string(program.name) + ": " +
                                                literally(recording.string()) + ":" +
                                                std::to_string(cutLine) +
                                                ": the last line is cut short and left out"),
                  1u)
            << end.errors;
    }
}

// What a program says when a stream of the recording meets the cut: the file and the line.
std::string cutWhilePlaying(const char *program, const fs::path &recording) {
    return std::string(program) + ": " + literally(recording.string()) +
           R"(:\d+: the file is shorter than when it was opened; its [a-z-]+ samples end here)";
}

// Writes a long recording whose last line is cut already: the program names that cut as soon as
// it has opened the file, which tells the test that the replay has the file from then on.
void writeLongRecordingCutAtItsEnd(const fs::path &recording) {
    ASSERT_TRUE(testsupport::writeRecordedSession(recording, 5 * 60));
    std::ofstream(recording, std::ios::app) << "accelerometer 800.5 0.1";
}

// The instrument and its GPS distance screen play a recording at its own pace as long as they
// run: emptied while they play (after the replay has read its start), the replay's streams end
// where they no longer read, said once on standard error (and in the log), and the program goes
// on with the last readings until it is told to end.
TEST_F(ProgramReplayTest, ARecordingCutWhileItPlaysIsSaidOnceAndTheProgramGoesOn) {
    const fs::path recording = folder.path() / "long.rec";
    const std::string opened =
        "instrument: " + literally(recording.string()) + R"(:\d+: the last line is cut short.*)";
    const struct {
        const char *what;
        std::vector<std::string> command;
    } runs[] = {
        {"instrument",
         {INSTRUMENT_PROGRAM, "--headless", "--bundle", magnetometer, "--source",
          "replay:" + recording.string(), "--seconds", "600", "--output",
          (folder.path() / "instrument.png").string()}},
        {"instrument's GPS distance screen",
         {INSTRUMENT_PROGRAM, "--gps-distance", "--headless", "--source",
          "replay:" + recording.string(), "--seconds", "600", "--output",
          (folder.path() / "gps.png").string()}},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.what);
        writeLongRecordingCutAtItsEnd(recording);
        const auto program = start(run.command);
        ASSERT_TRUE(waitForMessage(*program, opened)) << contentsOf(errors);
        fs::resize_file(recording, 0);
        EXPECT_TRUE(waitForMessage(*program, cutWhilePlaying("instrument", recording)))
            << contentsOf(errors);
        // Still running, as long as it was told to.
        EXPECT_EQ(kill(program->pid(), SIGTERM), 0);
        const std::optional<int> status = program->waitForEnd(std::chrono::seconds(60));
        ASSERT_TRUE(status);
        EXPECT_EQ(testsupport::exitCodeOf(*status), 128 + SIGTERM);
        const std::string said = contentsOf(errors);
        EXPECT_EQ(linesMatching(said, cutWhilePlaying("instrument", recording)), 1u) << said;
        EXPECT_EQ(linesMatching(said, ".*samples end here"), 1u) << said;
    }
}

// instrument-frame steps its replay as it draws: cut between its frames (while it writes the
// first into a FIFO that the test reads only after the cut), the replay stops where it no
// longer reads, said once, and the later frames show the last readings.
TEST_F(ProgramReplayTest, ARecordingCutBetweenFramesIsSaidOnceByInstrumentFrame) {
    const fs::path recording = folder.path() / "long.rec";
    ASSERT_TRUE(testsupport::writeRecordedSession(recording, 60));
    const fs::path prefix = folder.path() / "frame";
    const fs::path first = folder.path() / "frame-1.png";
    ASSERT_EQ(mkfifo(first.c_str(), 0600), 0) << std::strerror(errno);
    const int reader = open(first.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    // A page: the frame does not fit, and its writer waits for the test.
    EXPECT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0) << std::strerror(errno);
    // The second frame lies far beyond what the replay has read by the first.
    const auto program =
        start({INSTRUMENT_FRAME_PROGRAM, "--headless", "--replay", recording.string(), "--frames",
               "0.5,40", "--output", prefix.string()});
    pollfd frameComing{reader, POLLIN, 0};
    ASSERT_EQ(poll(&frameComing, 1, 60000), 1) << contentsOf(errors);
    fs::resize_file(recording, 0);
    std::string frame;
    for (;;) {
        char buffer[4096];
        const ssize_t count = read(reader, buffer, sizeof buffer);
        if (count > 0) {
            frame.append(buffer, std::size_t(count));
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            pollfd more{reader, POLLIN, 0};
            ASSERT_GE(poll(&more, 1, 60000), 1);
            continue;
        }
        break; // the end of the frame, its writer gone
    }
    close(reader);
    EXPECT_EQ(frame.rfind("\x89PNG", 0), 0u);
    const std::optional<int> status = program->waitForEnd(std::chrono::seconds(120));
    ASSERT_TRUE(status);
    EXPECT_EQ(testsupport::exitCodeOf(*status), 0) << contentsOf(errors);
    const std::string said = contentsOf(errors);
    EXPECT_EQ(linesMatching(said, cutWhilePlaying("instrument-frame", recording)), 1u) << said;
    EXPECT_EQ(linesMatching(said, ".*samples end here"), 1u) << said;
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "frame-2.png"));
}

} // namespace
