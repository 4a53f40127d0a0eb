// Every program under the limits a shell sets (`ulimit -f` for each that writes files, `-s` for
// the instrument): a write past the file size limit is a failed write, said in one line with
// its cause ("File too large") as a full disk's is, a recording keeps its whole lines and a
// picture leaves no temporary file. Under a small stack the program runs, or, where its stack
// runs out at the limit, says so in one line and ends with status 1. Never a death by a signal,
// never a hang. The programs once died of SIGXFSZ, status 153, mid-line, and the instrument of
// a stack overflow on a buffer of 64 KiB.
//
// Under `ulimit -s 64` the instrument starts, and its first frame may still run out: Mesa's
// shader compiler (LLVM) takes 50 to 60 KiB of the main thread's stack for the first draw of a
// shader it has not cached, and where the stack begins moves by up to 8 KiB from run to run.
#include "platform/image/PngFile.h"
#include "platform/motion/SensorRecording.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// `ulimit -f 8`, `ulimit -s 64` and `ulimit -s 40` in bytes: a shell counts both in KiB.
constexpr rlim_t eightKiB = 8 * 1024;
constexpr rlim_t sixtyFourKiB = 64 * 1024;
constexpr rlim_t fortyKiB = 40 * 1024;

// The file ThreadSanitizer's runtime writes as it starts (its read-only data, in /tmp) and then
// maps, before the program can take in the limit: a limit below it fails that write or cuts it
// short, and the runtime ends the program by SIGXFSZ, or by SIGBUS as it reads past the end.
constexpr rlim_t threadSanitizerFileBytes = 512 * 1024;

const auto fileSizeLimit = testsupport::ProgramLimits::ofFileSize;
const auto stackLimit = testsupport::ProgramLimits::ofStack;

struct LimitedRun {
    const char *what;
    // The command line, writing into the folder.
    std::function<std::vector<std::string>(const fs::path &out)> command;
    testsupport::ProgramLimits limits;
    int status;
    // The lines it says, in any order, each by its start ("O/" standing for the folder); it
    // says no other. Under a file size limit each names the cause.
    std::vector<const char *> lines;
    // The file it writes whole, in the folder; none when the limit stops it.
    const char *written;
    // Under a stack limit: the line said, alone, when the stack runs out (status 1) before the
    // run has gone as above.
    const char *stackRanOut = nullptr;
};

constexpr const char *stackRanOutAt64 =
    "instrument: out of memory: the stack reached its limit of 64 KiB (ulimit -s)";

const LimitedRun limitedRuns[] = {
    {"sensor-monitor --record, ulimit -f 8",
     [](const fs::path &out) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM, "--source", "simulated", "--record",
                 (out / "f.rec").string()};
     },
     fileSizeLimit(eightKiB),
     1,
     {"sensor-monitor: O/f.rec: File too large: the recording stops after "},
     "f.rec"},
    {"instrument --output, ulimit -f 8",
     [](const fs::path &out) { return apptest::headlessInstrument(out / "picture.png", "0.5"); },
     fileSizeLimit(eightKiB),
     1,
     {"instrument: O/picture.png not written: "},
     nullptr},
    // Its usage records and its settings too, each said once; the run goes on without them.
    {"instrument --output, ulimit -f 0",
     [](const fs::path &out) { return apptest::headlessInstrument(out / "picture.png", "0.5"); },
     fileSizeLimit(0),
     1,
     {"usage records not written to ", "user defaults ", "instrument: O/picture.png not written: "},
     nullptr},
    {"instrument --gps-distance --output, ulimit -f 0",
     [](const fs::path &out) { return apptest::headlessGPSDistance(out / "gps.png", "0.5"); },
     fileSizeLimit(0),
     1,
     {"instrument: O/gps.png not written: "},
     nullptr},
    {"instrument-frame --output, ulimit -f 8",
     [](const fs::path &out) { return apptest::headlessInstrumentFrame(out / "frame", "0.1"); },
     fileSizeLimit(eightKiB),
     1,
     {"instrument-frame: O/frame-1.png not written: "},
     nullptr},
    {"scene-window --output, ulimit -f 0",
     [](const fs::path &out) { return apptest::headlessSceneWindow(out / "scene", "1"); },
     fileSizeLimit(0),
     1,
     {"scene-window: O/scene-1.png not written: "},
     nullptr},
    {"instrument, ulimit -s 64",
     [](const fs::path &out) { return apptest::headlessInstrument(out / "picture.png", "0.5"); },
     stackLimit(sixtyFourKiB),
     0,
     {},
     "picture.png",
     stackRanOutAt64},
    // The manual's page read from the bundle on a thread of its own, whose stack the limit sets.
    {"instrument's manual, ulimit -s 64",
     [](const fs::path &out) {
         std::vector<std::string> command = apptest::headlessInstrument(out / "manual.png", "2");
         command.insert(command.end(), {"--tab", "2"});
         return command;
     },
     stackLimit(sixtyFourKiB),
     0,
     {},
     "manual.png",
     stackRanOutAt64},
    {"instrument, ulimit -s 40",
     [](const fs::path &out) { return apptest::headlessInstrument(out / "picture.png", "0.5"); },
     stackLimit(fortyKiB),
     1,
     {"instrument: out of memory: the stack reached its limit of 40 KiB (ulimit -s)"},
     nullptr},
};

// A recording cut by the limit: every line whole, as many samples as it said, and it replays.
void expectWholeRecording(const fs::path &recording, const std::string &said) {
    const std::string contents = testsupport::contentsOf(recording);
    ASSERT_FALSE(contents.empty());
    EXPECT_EQ(contents.back(), '\n');
    const auto lines = static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n'));
    EXPECT_NE(said.find("stops after " + std::to_string(lines - 1) + " readings"),
              std::string::npos)
        << said;
    const auto replayed = platform::motion::SensorRecording::read(recording);
    ASSERT_TRUE(replayed) << replayed.error();
    EXPECT_EQ(replayed.value().cutShort, "");
}

struct LimitsRun {
    const LimitedRun &run;
    testsupport::TemporaryFolder folder;
    testsupport::ProgramEnd end;

    fs::path out() const { return folder.path() / "out"; }
};

TEST(ProgramShellLimitsTest, ALimitGivesAFailedWriteSaidInOneLineNeverADeathBySignal) {
    std::vector<std::unique_ptr<LimitsRun>> runs;
    std::vector<std::thread> running;
    for (const LimitedRun &run : limitedRuns) {
        if (run.limits.fileSize && *run.limits.fileSize < threadSanitizerFileBytes &&
            testsupport::threadSanitizedBuild) {
            std::printf("skipped \"%s\": ThreadSanitizer's runtime writes and maps a file of "
                        "512 KiB as it starts, which the limit cuts short (its end by SIGXFSZ or "
                        "SIGBUS)\n",
                        run.what);
            continue;
        }
        runs.push_back(std::unique_ptr<LimitsRun>(new LimitsRun{run, {}, {}}));
        LimitsRun &one = *runs.back();
        fs::create_directories(one.out());
        // Each run at once, in folders of its own: most of a run is its start.
        running.emplace_back([&one] {
            one.end =
                testsupport::runProgramToEnd(apptest::inProgramFoldersWithoutDisplay(
                                                 one.folder.path(), one.run.command(one.out())),
                                             one.run.limits);
        });
    }
    for (std::thread &thread : running) {
        thread.join();
    }
    for (const auto &one : runs) {
        SCOPED_TRACE(one->run.what);
        const std::string &errors = one->end.errors;
        const bool ranOut = one->run.stackRanOut != nullptr && one->end.status == 1;
        const std::vector<const char *> lines =
            ranOut ? std::vector<const char *>{one->run.stackRanOut} : one->run.lines;
        const char *written = ranOut ? nullptr : one->run.written;
        EXPECT_EQ(one->end.status, ranOut ? 1 : one->run.status) << errors;
        const std::vector<std::string> said = testsupport::linesOf(errors);
        EXPECT_EQ(said.size(), lines.size()) << errors;
        for (const char *start : lines) {
            std::string line = start;
            if (const std::size_t at = line.find("O/"); at != std::string::npos) {
                line.replace(at, 1, one->out().string());
            }
            EXPECT_EQ(std::count_if(
                          said.begin(), said.end(),
                          [&](const std::string &saying) { return saying.rfind(line, 0) == 0; }),
                      1)
                << "\"" << line << "\" in:\n"
                << errors;
        }
        if (one->run.limits.fileSize) {
            for (const std::string &line : said) {
                EXPECT_NE(line.find("File too large"), std::string::npos) << line;
            }
        }
        // Nothing left of a write the limit stopped.
        for (const auto &entry : fs::recursive_directory_iterator(one->folder.path())) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
        const std::vector<fs::path> left(fs::directory_iterator(one->out()), {});
        EXPECT_EQ(left.size(), written != nullptr ? 1u : 0u);
        if (written == nullptr) {
            continue;
        }
        const fs::path file = one->out() / written;
        if (file.extension() == ".rec") {
            expectWholeRecording(file, errors);
        } else {
            EXPECT_TRUE(platform::PngFile::read(file.string())) << file;
        }
    }
}

} // namespace
