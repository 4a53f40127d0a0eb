// What every program does with less memory than it wants: it runs, or it ends with status 1 and
// says what failed ("out of memory" where memory ran out), never by a crash or an abort; and a
// replay's memory does not grow with its recording. The limit is the address space's, as
// `prlimit --as` sets it. The sanitizers' runtimes reserve far more address space than any such
// limit leaves, and their programs take many seconds over a long recording: these tests run in
// the plain build alone.
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebPageTrial.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/GeneratedRecording.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string bundle = VORLUND_BUNDLES_DIR "/magnetometer";
const std::string recording = VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec";

// The command run as `prlimit --as=<bytes> <command>` runs it: its address space limited to
// that many bytes.
std::vector<std::string> underLimit(rlim_t bytes, const std::vector<std::string> &command) {
    std::vector<std::string> limited = {testsupport::findOnPath("prlimit"),
                                        "--as=" + std::to_string(bytes)};
    limited.insert(limited.end(), command.begin(), command.end());
    return limited;
}

// Each program's folders (settings, state, data, cache) in the test's folder, and no display.
class ProgramMemoryTest : public testing::Test {
protected:
    const testsupport::TemporaryFolder folder;
    const testsupport::ScopedEnvironment environment =
        apptest::programFoldersWithoutDisplay(folder.path());
};

// The limits span where the programs start to run: below them the renderer's library does not
// load, within them the renderer, the recording or the program's own allocations run out (a
// thread's stack among them), above them everything runs.
TEST_F(ProgramMemoryTest, UnderAnyLimitAProgramRunsOrSaysWhatFailedAndNeverCrashes) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes do not start under an address-space limit";
    }
    for (const rlim_t limit : {200'000'000, 300'000'000, 330'000'000, 600'000'000, 1'000'000'000}) {
        for (const apptest::RunOnTheRecording &program :
             apptest::runsOnTheRecording(folder.path())) {
            SCOPED_TRACE(std::string(program.what) + " under " + std::to_string(limit) + " bytes");
            const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
                underLimit(limit, program.command), {}, std::chrono::seconds(60));
            EXPECT_TRUE(end.status == 0 || end.status == 1) << end.status << ": " << end.errors;
            if (end.status == 1) {
                // Its own last word, one line.
                const std::size_t last = end.errors.rfind('\n', end.errors.size() - 2);
                EXPECT_EQ(end.errors.substr(last + 1).rfind(std::string(program.name) + ": ", 0),
                          0u)
                    << end.errors;
            }
        }
    }
}

// An input script is read whole before anything starts: one of a few million taps needs far
// more memory than the limit leaves.
TEST_F(ProgramMemoryTest, AProgramThatRunsOutOfMemorySaysSoInOneLineWithStatus1) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes do not start under an address-space limit";
    }
    const fs::path script = folder.path() / "taps.txt";
    {
        std::ofstream taps(script);
        const std::string thousand = [] {
            std::string lines;
            for (int line = 0; line < 1000; ++line) {
                lines += "tap 1 1\n";
            }
            return lines;
        }();
        for (int thousands = 0; thousands < 5000; ++thousands) {
            taps << thousand;
        }
    }
    const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
        underLimit(400'000'000,
                   {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle, "--script",
                    script.string(), "--output", (folder.path() / "out.png").string()}),
        {}, std::chrono::seconds(60));
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.errors, "instrument: out of memory\n");
}

// The address space a running process has mapped, in bytes (its VmSize).
std::uint64_t mappedBy(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoull(line.substr(7)) * 1024;
        }
    }
    return 0;
}

// Near its limit, a program that has not run out of memory crashes or aborts as it would
// anywhere: a SIGABRT or a SIGSEGV sent to it, or a real fault, keeps its signal and says nothing
// of memory. The C library's reserves for its threads' heaps keep a running program near its
// limit of address space; here, wherever the instrument's own use lies on this machine, the
// limit of the running instrument is brought down to a few megabytes above what it has mapped.
TEST_F(ProgramMemoryTest, NearItsLimitACrashOrAnAbortNotOfRunningOutKeepsItsSignal) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes do not start under an address-space limit";
    }
    const struct {
        const char *what;
        int sent;
        int endsBy;
    } cases[] = {
        {"SIGABRT sent", SIGABRT, SIGABRT},
        {"SIGSEGV sent", SIGSEGV, SIGSEGV},
        // The preloaded library's write through a wild pointer.
        {"a real fault", SIGUSR1, SIGSEGV},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TemporaryFolder run;
        // ld.so parts LD_PRELOAD at spaces and colons: the library goes by a link in the run's
        // folder, whose path has neither, wherever the build lives.
        const fs::path library = run.path() / "wild-pointer.so";
        fs::create_symlink(WILD_POINTER_FAULT_LIBRARY, library);
        const std::string preload = library.string();
        const testsupport::ScopedEnvironment preloaded{{"LD_PRELOAD", preload.c_str()}};
        testsupport::ForegroundProgram program(
            underLimit(1'000'000'000, {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle,
                                       "--source", "replay:" + recording, "--seconds", "60",
                                       "--output", (run.path() / "out.png").string()}),
            run.path() / "errors");
        // The launch has saved its count of starts.
        ASSERT_TRUE(program.waitUntil(
            [&] {
                return fs::exists(folder.path() / "config" / "org.example.zelvora" /
                                  "UserDefaults.plist");
            },
            std::chrono::seconds(60)));
        // Stopped while its limit comes down and the signal comes, so that nothing the program
        // still starts (its renderer's first shaders, on a busy machine) asks for memory under
        // the lower limit and runs out for real before the signal is taken.
        ASSERT_EQ(kill(program.pid(), SIGSTOP), 0);
        ASSERT_TRUE(
            program.waitUntil([&] { return testsupport::processState(program.pid()) == 'T'; },
                              std::chrono::seconds(30)));
        const std::uint64_t nearItsLimit = mappedBy(program.pid()) + 16 * (1 << 20);
        ASSERT_EQ(testsupport::runProgram({testsupport::findOnPath("prlimit"), "--pid",
                                           std::to_string(program.pid()),
                                           "--as=" + std::to_string(nearItsLimit)}),
                  0);
        kill(program.pid(), c.sent);
        kill(program.pid(), SIGCONT);
        const std::optional<int> status = program.waitForEnd(std::chrono::seconds(30));
        ASSERT_TRUE(status);
        std::ostringstream errors;
        errors << std::ifstream(run.path() / "errors").rdbuf();
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.endsBy)
            << "status " << testsupport::exitCodeOf(*status) << "\n"
            << errors.str();
        EXPECT_EQ(errors.str().find("out of memory"), std::string::npos) << errors.str();
        fs::remove_all(folder.path() / "config");
    }
}

// Whether the program has made its handlers for crashes (those that end it out of memory) and
// the preloaded library its handler for the fault it gives on demand.
bool readyForTheFault(pid_t process) {
    return testsupport::catches(process, SIGSEGV) && testsupport::catches(process, SIGUSR1);
}

// How a program ended as its user hears of it: the signal that ended it, or its status, and what
// it said on standard error.
std::string ending(const std::optional<int> &status, const fs::path &errors) {
    std::ostringstream said;
    if (!status) {
        said << "no end";
    } else if (WIFSIGNALED(*status)) {
        said << "ended by SIG" << sigabbrev_np(WTERMSIG(*status));
    } else {
        said << "status " << testsupport::exitCodeOf(*status);
    }
    return said.str() + "\n" + testsupport::contentsOf(errors);
}

// The program run as a user runs it for a minute, given its fault once it is ready for it.
std::string crashOnceReady(const std::vector<std::string> &command, const fs::path &folder) {
    testsupport::ForegroundProgram program(command, folder / "errors");
    if (!program.waitUntil([&] { return readyForTheFault(program.pid()); },
                           std::chrono::seconds(60))) {
        return "not ready for the fault\n" + ending(std::nullopt, folder / "errors");
    }
    kill(program.pid(), SIGUSR1);
    return ending(program.waitForEnd(std::chrono::seconds(60)), folder / "errors");
}

// The web view's page trial of a page that waits for its style sheet, given its fault once it
// waits: what the web view says of the page.
std::string crashThePageTrialOnceReady() {
    platform::RunLoop loop;
    std::optional<platform::Outcome<platform::web::WebPageTrialMeasure>> ended;
    bool asked = false;
    platform::web::WebPageTrial trial(
        platform::web::WebPageTrial::findProgram(),
        {"file:///m/index.html", "<link rel=stylesheet href=a.css><p>x</p>", 320, 430, 16}, {},
        [&loop](std::function<void()> block) { loop.post(block); },
        {[&asked](const std::string &) { asked = true; },
         {},
         [&ended](auto outcome) { ended = std::move(outcome); }});
    if (!loop.runUntil([&] { return asked || ended.has_value(); }, 60) ||
        !loop.runUntil([&] { return readyForTheFault(trial.processId()); }, 60)) {
        return "the trial never waited for its style sheet";
    }
    kill(trial.processId(), SIGUSR1);
    if (!loop.runUntil([&] { return ended.has_value(); }, 60)) {
        return "the trial did not end";
    }
    return *ended ? "the page was shown" : ended->error();
}

// Each program that draws or reads sensors, run as a user runs it for a minute: its name (the
// word its lines begin with) and its command in a folder of the run's.
struct ProgramForAMinute {
    const char *name;
    std::function<std::vector<std::string>(const fs::path &folder)> command;
};

std::vector<ProgramForAMinute> programsForAMinute() {
    return {
        {"sensor-monitor",
         [](const fs::path &) -> std::vector<std::string> {
             return {SENSOR_MONITOR_PROGRAM, "--source", "simulated"};
         }},
        {"instrument",
         [](const fs::path &folder) {
             return apptest::headlessInstrument(folder / "out.png", "60");
         }},
        {"instrument",
         [](const fs::path &folder) {
             return apptest::headlessGPSDistance(folder / "out.png", "60");
         }},
        {"instrument-frame",
         [](const fs::path &folder) {
             return apptest::headlessInstrumentFrame(folder / "frame", "1,60");
         }},
        {"scene-window",
         [](const fs::path &folder) {
             return apptest::headlessSceneWindow(folder / "scene", "100000");
         }},
    };
}

// A refusal of memory that a program handled (as it would refuse a picture too big for memory)
// says nothing of a crash after it: the crash keeps its signal, and nothing is said of memory.
TEST_F(ProgramMemoryTest, ACrashAfterARefusalTheProgramHandledKeepsItsSignal) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take the faults for themselves";
    }
    const std::string crashed = "ended by SIGSEGV\n";
    struct Crash {
        std::string what;
        std::function<std::string(const fs::path &folder)> crash;
        std::string said;
    };
    std::vector<Crash> programs;
    for (const ProgramForAMinute &program : programsForAMinute()) {
        programs.push_back({program.command("")[0] + " " + program.command("")[1],
                            [command = program.command](const fs::path &folder) {
                                return crashOnceReady(command(folder), folder);
                            },
                            crashed});
    }
    programs.push_back({"web-page-trial",
                        [](const fs::path &) { return crashThePageTrialOnceReady(); },
                        "The page cannot be shown: litehtml crashed on it (Segmentation fault)."});
    // ld.so parts LD_PRELOAD at spaces and colons: the libraries go by links in the test's
    // folder, whose path has neither, wherever the build lives.
    const fs::path refusal = folder.path() / "handled-refusal.so";
    const fs::path fault = folder.path() / "wild-pointer.so";
    fs::create_symlink(HANDLED_REFUSAL_LIBRARY, refusal);
    fs::create_symlink(WILD_POINTER_FAULT_LIBRARY, fault);
    const std::string preload = refusal.string() + " " + fault.string();
    const testsupport::ScopedEnvironment preloaded{{"LD_PRELOAD", preload.c_str()}};
    for (const auto &program : programs) {
        SCOPED_TRACE(program.what);
        const testsupport::TemporaryFolder run;
        EXPECT_EQ(program.crash(run.path()), program.said);
    }
}

// The renderer's code generator maps the memory for a shader's code itself, and aborts when the
// mapping finds no memory: under a limit of the address space, that is running out, said as
// running out, like a refused malloc.
TEST_F(ProgramMemoryTest, AnAbortWhereAMappingFoundNoMemorySaysOutOfMemory) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take the mappings and aborts for themselves";
    }
    // ld.so parts LD_PRELOAD at spaces and colons: the library goes by a link in the test's
    // folder, whose path has neither, wherever the build lives.
    const fs::path library = folder.path() / "refused-mapping-abort.so";
    fs::create_symlink(REFUSED_MAPPING_ABORT_LIBRARY, library);
    const std::string preload = library.string();
    const testsupport::ScopedEnvironment preloaded{{"LD_PRELOAD", preload.c_str()}};
    for (const ProgramForAMinute &program : programsForAMinute()) {
        const testsupport::TemporaryFolder run;
        const std::vector<std::string> command = program.command(run.path());
        SCOPED_TRACE(command[0] + " " + command[1]);
        const std::string ended = crashOnceReady(command, run.path());
        EXPECT_EQ(ended.rfind("status 1\n", 0), 0u) << ended;
        const std::string lastWord = std::string(program.name) + ": out of memory\n";
        EXPECT_TRUE(ended.size() >= lastWord.size() &&
                    ended.compare(ended.size() - lastWord.size(), lastWord.size(), lastWord) == 0)
            << ended;
    }
}

// Every program that replays reads its recording as it plays: one of many minutes takes no
// more memory than one of a few seconds.
TEST_F(ProgramMemoryTest, AReplayOfManyMinutesTakesWhatOneOfAFewSecondsTakes) {
    if (testsupport::sanitizedBuild) {
        // The replay runs under them in the unit tests (SensorRecordingFileTest).
        GTEST_SKIP() << "the sanitizers' programs take many seconds to read the long recording";
    }
    const fs::path few = folder.path() / "seconds.rec";
    const fs::path many = folder.path() / "minutes.rec";
    ASSERT_TRUE(testsupport::writeRecordedSession(few, 3));
    ASSERT_TRUE(testsupport::writeRecordedSession(many, 20 * 60));
    const std::string output = (folder.path() / "out").string();
    const struct {
        const char *what;
        std::function<std::vector<std::string>(const fs::path &)> command;
    } programs[] = {
        {"sensor-monitor",
         [](const fs::path &file) -> std::vector<std::string> {
             return {SENSOR_MONITOR_PROGRAM, "--source", "replay:" + file.string(), "--count",
                     "20"};
         }},
        // The frames step the motion, the location plays on its own clock.
        {"instrument",
         [&](const fs::path &file) -> std::vector<std::string> {
             return {
                 INSTRUMENT_PROGRAM,        "--headless", "--bundle", bundle,     "--source",
                 "replay:" + file.string(), "--frames",   "2",        "--output", output + ".png"};
         }},
        {"instrument --gps-distance",
         [&](const fs::path &file) -> std::vector<std::string> {
             return {INSTRUMENT_PROGRAM,
                     "--gps-distance",
                     "--headless",
                     "--source",
                     "replay:" + file.string(),
                     "--seconds",
                     "0.2",
                     "--output",
                     output + ".png"};
         }},
        {"instrument-frame",
         [&](const fs::path &file) -> std::vector<std::string> {
             return {INSTRUMENT_FRAME_PROGRAM,
                     "--headless",
                     "--bundle",
                     bundle,
                     "--replay",
                     file.string(),
                     "--output",
                     output};
         }},
    };
    for (const auto &program : programs) {
        SCOPED_TRACE(program.what);
        const testsupport::MeasuredRun short_ = testsupport::runMeasured(program.command(few), 60);
        const testsupport::MeasuredRun long_ = testsupport::runMeasured(program.command(many), 60);
        EXPECT_EQ(short_.status, 0);
        EXPECT_EQ(long_.status, 0);
        // The samples of the long recording alone would take over 15 MB.
        EXPECT_LT(long_.maximumResidentKiB - short_.maximumResidentKiB, 4096)
            << "a few seconds: " << short_.maximumResidentKiB
            << " KiB, many minutes: " << long_.maximumResidentKiB << " KiB";
    }
}

// A crash can leave a run of zeros of any length where a recording's last line was being
// written: the check of the recording passes it in its fixed buffer to the file's end, so a
// quarter of a gigabyte of zeros (a sparse file, as a crash leaves one) takes no more memory
// than none.
TEST_F(ProgramMemoryTest, ARecordingEndingInZerosTakesWhatItTakesWithoutThem) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' allocators hold memory of their own";
    }
    const fs::path plain = folder.path() / "plain.rec";
    const fs::path zeros = folder.path() / "zeros.rec";
    ASSERT_TRUE(testsupport::writeRecordedSession(plain, 3));
    fs::copy_file(plain, zeros);
    fs::resize_file(zeros, fs::file_size(plain) + (std::uintmax_t(256) << 20));
    const auto monitor = [](const fs::path &file) -> std::vector<std::string> {
        return {SENSOR_MONITOR_PROGRAM, "--source", "replay:" + file.string(), "--count", "20"};
    };
    const testsupport::MeasuredRun without = testsupport::runMeasured(monitor(plain), 60);
    const testsupport::MeasuredRun with = testsupport::runMeasured(monitor(zeros), 60);
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(with.status, 0);
    EXPECT_LT(with.maximumResidentKiB - without.maximumResidentKiB, 4096)
        << "without zeros: " << without.maximumResidentKiB
        << " KiB, with them: " << with.maximumResidentKiB << " KiB";
}

} // namespace
