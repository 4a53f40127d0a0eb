// Every program ends when told to by SIGINT (Ctrl+C) or SIGTERM, as it ends at its own end:
// the files it writes whole, its settings saved, and then by the signal itself, so that whoever
// started it sees what ended it. Each runs as a shell starts a foreground program, and gets the
// signal once it is well under way in a run that would otherwise go on for a minute or more.
#include "app/launch/ShellSettings.h"
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/image/PngFile.h"
#include "platform/motion/SensorRecording.h"
#include "tests/app/HeadlessDrawingPrograms.h"
#include "tests/support/BusyCore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualDesktop.h"
#include "vorlund/MUniqueIdText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The settings file of the program or product with that identifier, under the run's folder
// (its XDG_CONFIG_HOME is the folder "config" there).
fs::path settingsOf(const fs::path &folder, const std::string &identifier) {
    return folder / "config" / identifier / "UserDefaults.plist";
}

// Whether the process still runs: it has not ended, or is not yet waited for.
bool stillRuns(pid_t process) {
    const char state = testsupport::processState(process);
    return state != '\0' && state != 'Z';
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

// How a run ended: its folder, what it printed, and whether its wind-down ran to its end. A
// wind-down that outlasts its grace (a busy machine) is cut short (EndingSignals): the file it
// was about to write may then be missing, or only begun as a temporary file beside it, but what
// is there under the file's own name is whole.
struct RunEnd {
    fs::path folder;
    std::string output;
    bool woundDown;
};

// The picture a run writes as it ends.
void expectWholeLastPicture(const RunEnd &end, const std::string &name, int width, int height) {
    if (end.woundDown || fs::exists(end.folder / name)) {
        expectWholePicture(end.folder / name, width, height);
    }
}

// The frames PREFIX-1.png, PREFIX-2.png, ... that a program wrote into the folder are whole,
// and nothing else (a frame's file being written) was left there, unless the wind-down was cut
// short while it wrote one.
void expectWholeFrames(const RunEnd &end, const std::string &prefix, int width, int height) {
    int frames = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(end.folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || name == "errors") {
            continue;
        }
        if (!end.woundDown && name.starts_with("." + prefix + "-") && name.ends_with(".tmp")) {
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
    std::function<void(const RunEnd &end)> leftWhole;
};

const std::string bundles = VORLUND_BUNDLES_DIR;
const std::string heldThenTurned =
    std::string(VORLUND_SOURCE_DIR) + "/tests/data/held-then-turned.rec";

// instrument-frame's --frames for a run of a minute: one at once, then one a second.
std::string framesOfAMinute() {
    std::string times = "0.1";
    for (int second = 1; second <= 60; ++second) {
        times += "," + std::to_string(second);
    }
    return times;
}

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
     [](const RunEnd &end) {
         const auto recording = platform::motion::SensorRecording::read(end.folder / "r.rec");
         ASSERT_TRUE(recording) << recording.error();
         if (end.woundDown) {
             EXPECT_EQ(recording.value().cutShort, "");
         }
         // Each sample is recorded before it is printed.
         EXPECT_GE(recording.value().accelerometer.size(),
                   std::size_t(std::count(end.output.begin(), end.output.end(), '\n')));
         expectSavedSettings(settingsOf(end.folder, "sensor-monitor"));
     }},
    {"sensor-monitor replaying a minute",
     [](const fs::path &) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM, "--source", "replay:" + heldThenTurned, "--sensors",
                 "accelerometer"};
     },
     printedALine, [](const RunEnd &) {}},
    {"instrument, headless",
     [](const fs::path &folder) {
         return apptest::headlessInstrument(folder / "instrument.png", "60");
     },
     // The launch has saved its count of starts.
     [](const testsupport::ForegroundProgram &, const fs::path &folder) {
         return fs::exists(settingsOf(folder, "org.example.zelvora"));
     },
     [](const RunEnd &end) {
         expectWholeLastPicture(end, "instrument.png", 320, 480);
         expectSavedSettings(settingsOf(end.folder, "org.example.zelvora"));
     }},
    {"instrument's GPS distance screen, headless",
     [](const fs::path &folder) { return apptest::headlessGPSDistance(folder / "gps.png", "60"); },
     // It shows nothing outside before its end: it is under way once it takes the signals.
     [](const testsupport::ForegroundProgram &program, const fs::path &) {
         return testsupport::catches(program.pid(), SIGINT) &&
                testsupport::catches(program.pid(), SIGTERM);
     },
     [](const RunEnd &end) { expectWholeLastPicture(end, "gps.png", 320, 480); }},
    {"instrument-frame, headless",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_FRAME_PROGRAM,
                 "--headless",
                 "--app",
                 "acceleration",
                 "--size",
                 "320x480",
                 "--frames",
                 framesOfAMinute(),
                 "--output",
                 (folder / "frame").string()};
     },
     [](const testsupport::ForegroundProgram &, const fs::path &folder) {
         return fs::exists(folder / "frame-1.png");
     },
     [](const RunEnd &end) {
         expectWholeFrames(end, "frame", 320, 480);
         // What it prints at its own end.
         if (end.woundDown) {
             EXPECT_NE(end.output.find("mode "), std::string::npos) << end.output;
         }
     }},
    {"scene-window, headless",
     [](const fs::path &folder) {
         return apptest::headlessSceneWindow(folder / "scene", "100000");
     },
     printedALine, [](const RunEnd &end) { expectWholeFrames(end, "scene", 160, 120); }},
};

// One run of a program in a folder of its own, which also holds its settings, state, data and
// cache folders.
struct SignalledRun {
    using Command = std::function<std::vector<std::string>(const fs::path &folder)>;

    SignalledRun(const ProgramRun &run, int signal) : SignalledRun(run.command, signal) {}
    // outputCapacity: what its output pipe holds (ForegroundProgram); display: the X display it
    // shows its windows on (none: it runs headless); terminal: the terminal it runs on as a
    // session's foreground job (ForegroundProgram).
    SignalledRun(const Command &command, int signal,
                 std::optional<int> outputCapacity = std::nullopt, const char *display = nullptr,
                 const std::string &terminal = {})
        : signal(signal) {
        const fs::path config = folder.path() / "config";
        const fs::path state = folder.path() / "state";
        const fs::path data = folder.path() / "data";
        const fs::path cache = folder.path() / "cache";
        const testsupport::ScopedEnvironment environment{{"XDG_CONFIG_HOME", config.c_str()},
                                                         {"XDG_STATE_HOME", state.c_str()},
                                                         {"XDG_DATA_HOME", data.c_str()},
                                                         {"XDG_CACHE_HOME", cache.c_str()},
                                                         {"TZ", "UTC"},
                                                         {"DISPLAY", display},
                                                         {"WAYLAND_DISPLAY", nullptr}};
        program = std::make_unique<testsupport::ForegroundProgram>(
            command(folder.path()), folder.path() / "errors", outputCapacity, terminal);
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
        using Clock = std::chrono::steady_clock;
        std::vector<Clock::time_point> told;
        for (const auto &one : started) {
            SCOPED_TRACE(std::string(run.what) + ", " + sigabbrev_np(one->signal));
            EXPECT_TRUE(one->program->waitUntil(
                [&] { return run.running(*one->program, one->folder.path()); },
                std::chrono::seconds(120)))
                << "never under way";
            told.push_back(Clock::now());
            EXPECT_EQ(kill(one->program->pid(), one->signal), 0);
        }
        // Each end is timed as it comes: one that came before the grace was over came of the
        // program's own wind-down.
        std::vector<std::optional<int>> statuses(started.size());
        std::vector<Clock::duration> took(started.size());
        std::vector<std::thread> waiters;
        for (std::size_t i = 0; i < started.size(); ++i) {
            waiters.emplace_back([&, i] {
                statuses[i] = started[i]->program->waitForEnd(std::chrono::seconds(30));
                took[i] = Clock::now() - told[i];
            });
        }
        for (std::thread &waiter : waiters) {
            waiter.join();
        }
        for (std::size_t i = 0; i < started.size(); ++i) {
            const SignalledRun &one = *started[i];
            SCOPED_TRACE(std::string(run.what) + ", " + sigabbrev_np(one.signal));
            if (!statuses[i]) {
                continue; // a failure named already
            }
            std::ostringstream errors;
            errors << std::ifstream(one.folder.path() / "errors").rdbuf();
            EXPECT_TRUE(WIFSIGNALED(*statuses[i]) && WTERMSIG(*statuses[i]) == one.signal)
                << "status " << testsupport::exitCodeOf(*statuses[i]) << "\n"
                << errors.str();
            run.leftWhole(RunEnd{one.folder.path(), one.program->output(),
                                 took[i] < platform::EndingSignals::windDownGrace});
        }
    }
}

// The nice value of each thread of the process, by its name ("comm").
std::vector<std::pair<std::string, int>> threadNiceValues(pid_t process) {
    std::vector<std::pair<std::string, int>> values;
    std::error_code error;
    for (const fs::directory_entry &thread :
         fs::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
        std::ifstream file(thread.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        // The name, in parentheses, may hold spaces and parentheses itself: the fields after
        // it are counted from the last ')'. The nice value is the 19th field, the 17th after it.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue; // the thread ended meanwhile
        }
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string field;
        for (int index = 3; index <= 19 && fields >> field; ++index) {
        }
        values.emplace_back(stat.substr(stat.find('(') + 1, nameEnd - stat.find('(') - 1),
                            std::stoi(field));
    }
    return values;
}

void expectEveryThreadAtTheProgramsPriority(pid_t process) {
    const std::vector<std::pair<std::string, int>> threads = threadNiceValues(process);
    ASSERT_FALSE(threads.empty());
    errno = 0;
    const int programs = getpriority(PRIO_PROCESS, static_cast<id_t>(process));
    ASSERT_EQ(errno, 0);
    for (const auto &[name, nice] : threads) {
        EXPECT_EQ(nice, programs) << "thread " << name << " of process " << process;
    }
}

// A FIFO that the test holds open for reading and writing, so that a program that opens it to
// write finds a reader, and has filled: the program's first write into it blocks for ever.
class FullFifo {
public:
    explicit FullFifo(const fs::path &path) : _path(path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        _descriptor = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(_descriptor, 0) << path;
        const std::string filling(4096, 'x');
        while (write(_descriptor, filling.data(), filling.size()) > 0) {
        }
    }
    FullFifo(const FullFifo &) = delete;
    FullFifo &operator=(const FullFifo &) = delete;
    ~FullFifo() { close(_descriptor); }

    // Whether the process holds it open (the standard library compares no FIFOs).
    bool openIn(pid_t process) const {
        struct stat fifo {};
        if (stat(_path.c_str(), &fifo) != 0) {
            return false;
        }
        std::error_code error;
        for (const fs::directory_entry &entry :
             fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
            struct stat opened {};
            if (stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == fifo.st_dev &&
                opened.st_ino == fifo.st_ino) {
                return true;
            }
        }
        return false;
    }

private:
    fs::path _path;
    int _descriptor = -1;
};

// A program busy with a write that never ends, whatever the program does: into a FIFO (named in
// its folder) that the test has filled and never reads, or, without one, into its standard
// output, which the test stops reading.
struct BlockedRun {
    const char *what;
    SignalledRun::Command command;
    const char *fifo;
};

const BlockedRun blockedRuns[] = {
    {"sensor-monitor printing its readings",
     [](const fs::path &) -> std::vector<std::string> {
         return {SENSOR_MONITOR_PROGRAM, "--source", "simulated"};
     },
     nullptr},
    {"instrument writing its frame, headless",
     [](const fs::path &folder) {
         return apptest::headlessInstrument(folder / "instrument.png", "0.1");
     },
     "instrument.png"},
    {"instrument's GPS distance screen writing its frame, headless",
     [](const fs::path &folder) { return apptest::headlessGPSDistance(folder / "gps.png", "0.1"); },
     "gps.png"},
    {"instrument-frame writing its first frame, headless",
     [](const fs::path &folder) {
         return apptest::headlessInstrumentFrame(folder / "frame", "0.1,60");
     },
     "frame-1.png"},
    {"scene-window writing its first frame, headless",
     [](const fs::path &folder) {
         return apptest::headlessSceneWindow(folder / "scene", "100000");
     },
     "scene-1.png"},
};

// One run of a blocked program, and the signals it is sent: the first once it is blocked, a
// second (if any) once the first was taken in.
struct BlockedProgram {
    BlockedProgram(const BlockedRun &row, std::vector<int> signals)
        : row(row), signals(std::move(signals)), run(
                                                     [this](const fs::path &folder) {
                                                         if (this->row.fifo != nullptr) {
                                                             fifo.emplace(folder / this->row.fifo);
                                                         }
                                                         return this->row.command(folder);
                                                     },
                                                     this->signals.front(), pipeCapacity) {}

    bool waitUntilBlocked() {
        testsupport::ForegroundProgram &program = *run.program;
        const auto deadline = std::chrono::seconds(120);
        return fifo ? program.waitUntil([&] { return fifo->openIn(program.pid()); }, deadline)
                    : program.waitUntilBlockedOnOutput(deadline);
    }

    // A page: a program's output fills it at once.
    static constexpr int pipeCapacity = 4096;
    const BlockedRun &row;
    const std::vector<int> signals;
    std::optional<FullFifo> fifo;
    SignalledRun run;
};

// Told to end, a program ends within three seconds whatever it does, by the signal that told it,
// though its wind-down cannot finish; told again, it ends at once, by the second signal. What
// it saved before stays whole.
TEST(ProgramSignalsTest, EachProgramBlockedInAWriteEndsWithinThreeSecondsOrAtOnceWhenToldTwice) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    std::vector<std::unique_ptr<BlockedProgram>> started;
    for (const BlockedRun &row : blockedRuns) {
        // Under the sanitizers, whose programs start slowly, each program gets one of the two
        // runs, the rows taking turns.
        const std::size_t index = std::size_t(&row - std::begin(blockedRuns));
        const int first = signals[index % 3];
        const int second = signals[(index + 1) % 3];
        if (!testsupport::sanitizedBuild || index % 2 == 0) {
            started.push_back(std::make_unique<BlockedProgram>(row, std::vector<int>{first}));
        }
        if (!testsupport::sanitizedBuild || index % 2 == 1) {
            started.push_back(
                std::make_unique<BlockedProgram>(row, std::vector<int>{first, second}));
        }
    }
    // The signals go once every program is blocked, so that no start-up takes the time the
    // others are given to end in.
    for (const auto &one : started) {
        EXPECT_TRUE(one->waitUntilBlocked()) << one->row.what << ": never blocked";
        // A thread at a lower priority than the rest (as Mesa's cache threads ask for) would
        // run last on a busy machine, and the process's end waits for its every thread.
        expectEveryThreadAtTheProgramsPriority(one->run.program->pid());
    }
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> told;
    for (const auto &one : started) {
        told.push_back(Clock::now());
        EXPECT_EQ(kill(one->run.program->pid(), one->signals.front()), 0);
    }
    // Each end is timed from the moment its first signal was last seen pending: the program
    // took it in later, and its grace began then.
    std::vector<Clock::time_point> graceFrom = told;
    for (std::size_t i = 0; i < started.size(); ++i) {
        const BlockedProgram &one = *started[i];
        const pid_t pid = one.run.program->pid();
        EXPECT_TRUE(testsupport::waitUntilSignalTakenIn(pid, one.signals.front(),
                                                        std::chrono::seconds(30), &graceFrom[i]));
        if (one.signals.size() > 1) {
            EXPECT_EQ(kill(pid, one.signals.back()), 0);
        }
    }
    // Each end is timed as it comes.
    std::vector<std::optional<int>> statuses(started.size());
    std::vector<Clock::duration> took(started.size());
    std::vector<std::thread> waiters;
    for (std::size_t i = 0; i < started.size(); ++i) {
        waiters.emplace_back([&, i] {
            statuses[i] = started[i]->run.program->waitForEnd(
                std::chrono::seconds(30), testsupport::ForegroundProgram::Output::leftUnread);
            took[i] = Clock::now() - graceFrom[i];
        });
    }
    for (std::thread &waiter : waiters) {
        waiter.join();
    }
    const auto pendingFor = [&](std::size_t i) {
        return "the first signal last seen pending " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::milliseconds>(graceFrom[i] - told[i])
                       .count()) +
               " ms after it was sent";
    };
    for (std::size_t i = 0; i < started.size(); ++i) {
        const BlockedProgram &one = *started[i];
        SCOPED_TRACE(std::string(one.row.what) + ", " + sigabbrev_np(one.signals.front()) +
                     (one.signals.size() > 1
                          ? std::string(" then ") + sigabbrev_np(one.signals.back())
                          : std::string()));
        if (!statuses[i]) {
            continue; // a failure named already
        }
        std::ostringstream errors;
        errors << std::ifstream(one.run.folder.path() / "errors").rdbuf();
        EXPECT_TRUE(WIFSIGNALED(*statuses[i]) && WTERMSIG(*statuses[i]) == one.signals.back())
            << "status " << testsupport::exitCodeOf(*statuses[i]) << "\n"
            << errors.str();
        if (one.signals.size() > 1) {
            // Before the wind-down's grace would have ended it by the first.
            EXPECT_LT(took[i], platform::EndingSignals::windDownGrace) << pendingFor(i);
        } else {
            EXPECT_LT(took[i], std::chrono::seconds(3)) << pendingFor(i);
        }
        for (const char *identifier : {"sensor-monitor", "org.example.zelvora"}) {
            const fs::path settings = settingsOf(one.run.folder.path(), identifier);
            if (fs::exists(settings)) {
                expectSavedSettings(settings);
            }
        }
    }
}

// The ways a program is told to end, each with the tool that tells it so where there is one.
enum class Telling {
    // timeout's: the signal to the program, and then to its process group. timeout sends it so
    // when its time is up, and so passes on a signal it is sent itself, as here: the program is
    // then under way, whatever the machine's speed.
    byTimeout,
    sigtermOnce,
    // The copy timeout sends to the group arriving once the program took in the first, as it
    // does when the program's thread runs between timeout's two sends.
    sigtermAndItsCopyApart,
    // And SIGINT a second later, to a program still there.
    sigtermThenSigintASecondLater,
    // Ctrl+C typed on the program's terminal, and again half a second after the program took in
    // the first; its wind-down is held up by a write that never ends.
    controlCTwiceOnItsTerminal,
};

// A program the ways are tried on: its command over the run's folder (held up: its wind-down
// blocked in a write into the full FIFO that `fifo` names in the folder), whether it is under
// way, and the checks of what a whole wind-down left.
struct ToldProgram {
    // Its name among the tests' names.
    const char *name;
    std::function<std::vector<std::string>(const fs::path &folder, bool heldUp)> command;
    const char *fifo;
    std::function<bool(const fs::path &folder)> underWay;
    std::function<void(const fs::path &folder, const std::string &output)> expectWoundDown;
};

const ToldProgram toldPrograms[] = {
    {"HeadlessInstrument",
     [](const fs::path &folder, bool heldUp) {
         return apptest::headlessInstrument(folder / "instrument.png", heldUp ? "0.1" : "60");
     },
     "instrument.png",
     // The launch has saved its count of starts.
     [](const fs::path &folder) { return fs::exists(settingsOf(folder, "org.example.zelvora")); },
     [](const fs::path &folder, const std::string &) {
         expectWholePicture(folder / "instrument.png", 320, 480);
         // What it saves at its end alone.
         const platform::PlistUserDefaults settings(settingsOf(folder, "org.example.zelvora"));
         EXPECT_TRUE(
             settings.hasObject(vorlund::MUniqueIdText::write(ShellPreferences::selectedTab)));
     }},
    {"HeadlessInstrumentFrame",
     [](const fs::path &folder, bool heldUp) -> std::vector<std::string> {
         return {INSTRUMENT_FRAME_PROGRAM,
                 "--headless",
                 "--size",
                 "320x480",
                 "--frames",
                 heldUp ? "0.1,60" : framesOfAMinute(),
                 "--output",
                 (folder / "frame").string()};
     },
     "frame-1.png", [](const fs::path &folder) { return fs::exists(folder / "frame-1.png"); },
     [](const fs::path &folder, const std::string &output) {
         expectWholePicture(folder / "frame-1.png", 320, 480);
         // What it prints at its end.
         EXPECT_NE(output.find("mode "), std::string::npos) << output;
     }},
};

// One run of a program on the busy processor, told to end one way, and what it came to.
struct ToldRun {
    using Clock = std::chrono::steady_clock;

    // shaderCache: Mesa's, shared by the runs, so that a program draws its first frame as fast
    // as it does on a machine where it ran before (compiling its shaders for the software
    // renderer takes the busy processor seconds).
    ToldRun(const ToldProgram &program, Telling telling, const testsupport::BusyCore &core,
            const fs::path &shaderCache)
        : program(program), telling(telling) {
        const bool heldUp = telling == Telling::controlCTwiceOnItsTerminal;
        if (heldUp) {
            terminal.emplace();
        }
        const testsupport::ScopedEnvironment cache{{"MESA_SHADER_CACHE_DIR", shaderCache.c_str()}};
        run.emplace(
            [&](const fs::path &folder) {
                if (heldUp) {
                    fifo.emplace(folder / program.fifo);
                }
                std::vector<std::string> command = program.command(folder, heldUp);
                if (telling == Telling::byTimeout) {
                    command.insert(command.begin(), {testsupport::findOnPath("timeout"), "300"});
                }
                return core.pinned(command);
            },
            SIGTERM, std::nullopt, nullptr, terminal ? terminal->path() : std::string());
    }

    // Tells the program to end once it is under way, and waits for its end: whether it came.
    bool tellAndWait() {
        testsupport::ForegroundProgram &started = *run->program;
        if (!started.waitUntil(
                [&] { return fifo ? fifo->openIn(started.pid()) : program.underWay(folder()); },
                std::chrono::seconds(120))) {
            return false;
        }
        told = Clock::now();
        graceFrom = takenIn = toldAgain = told;
        switch (telling) {
        case Telling::byTimeout:
        case Telling::sigtermOnce:
            kill(started.pid(), SIGTERM);
            break;
        case Telling::sigtermAndItsCopyApart:
            kill(started.pid(), SIGTERM);
            if (testsupport::waitUntilSignalTakenIn(started.pid(), SIGTERM,
                                                    std::chrono::seconds(30))) {
                kill(started.pid(), SIGTERM);
            }
            break;
        case Telling::sigtermThenSigintASecondLater:
            kill(started.pid(), SIGTERM);
            std::this_thread::sleep_until(told + std::chrono::seconds(1));
            toldTwice = stillRuns(started.pid());
            kill(started.pid(), SIGINT);
            break;
        case Telling::controlCTwiceOnItsTerminal:
            terminal->type(testsupport::PseudoTerminal::controlC);
            if (testsupport::waitUntilSignalTakenIn(started.pid(), SIGINT, std::chrono::seconds(30),
                                                    &graceFrom)) {
                takenIn = Clock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                toldTwice = stillRuns(started.pid());
                terminal->type(testsupport::PseudoTerminal::controlC);
                toldAgain = Clock::now();
            }
            break;
        }
        status = started.waitForEnd(std::chrono::seconds(30));
        const Clock::time_point ended = Clock::now();
        took = ended - told;
        beforeTheGrace = ended - graceFrom < platform::EndingSignals::windDownGrace;
        timeline << "the first signal seen pending last after " << milliseconds(graceFrom - told)
                 << " ms, taken in after " << milliseconds(takenIn - told)
                 << " ms, the second sent after " << milliseconds(toldAgain - told)
                 << " ms, the end seen after " << milliseconds(took) << " ms";
        return status.has_value();
    }

    static long milliseconds(Clock::duration duration) {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    }

    const fs::path &folder() const { return run->folder.path(); }

    const ToldProgram &program;
    const Telling telling;
    std::optional<FullFifo> fifo;
    std::optional<testsupport::PseudoTerminal> terminal;
    std::optional<SignalledRun> run;
    // Its wait status, how long after it was first told it ended, and whether a second signal
    // went to it while it ran.
    std::optional<int> status;
    Clock::duration took{};
    // The program's grace runs from when it took the first signal in, which came after the
    // moment the test last saw that signal pending (the test may see that late, the program
    // being quick and the test held up; this moment never comes after the program's): an end
    // seen before the grace from this moment came before the program's grace.
    Clock::time_point told, graceFrom, takenIn, toldAgain;
    bool beforeTheGrace = false;
    // When each of these came, for a failure to tell.
    std::ostringstream timeline;
    bool toldTwice = false;
};

// A way of telling, by its name among the tests' names.
struct Way {
    const char *name;
    Telling telling;
};

const Way ways[] = {
    {"Timeout", Telling::byTimeout},
    {"Sigterm", Telling::sigtermOnce},
    {"SigtermAndItsCopyApart", Telling::sigtermAndItsCopyApart},
    {"SigtermThenSigintASecondLater", Telling::sigtermThenSigintASecondLater},
    {"ControlCTwiceOnItsTerminal", Telling::controlCTwiceOnItsTerminal},
};

// Where each row of a table lies.
template <typename Row, std::size_t count>
std::vector<const Row *> eachOf(const Row (&rows)[count]) {
    std::vector<const Row *> each;
    for (const Row &row : rows) {
        each.push_back(&row);
    }
    return each;
}

// Each program told each way, each pair a case of its own, so that one can be run alone and
// again and again (--gtest_filter, --gtest_repeat). The cases share one processor that another
// process keeps busy and Mesa's shader cache.
class ProgramToldToEndTest
    : public testing::TestWithParam<std::tuple<const ToldProgram *, const Way *>> {
protected:
    static void SetUpTestSuite() {
        core.emplace();
        shaderCache.emplace();
    }
    static void TearDownTestSuite() {
        shaderCache.reset();
        core.reset();
    }

    static inline std::optional<testsupport::BusyCore> core;
    static inline std::optional<testsupport::TemporaryFolder> shaderCache;
};

// One request to end, delivered twice within a moment (timeout, a session's end), is one: the
// program winds down as on one signal, its picture and its settings saved. A second signal
// later ends it at once. The program runs alone on one processor that another process keeps
// busy, where timeout's two signals came apart often enough to end the instrument before its
// files (3 runs in 24), a few times over; the copy that comes apart is also sent so on purpose.
TEST_P(ProgramToldToEndTest, OneRequestToEndDeliveredTwiceIsOneAndASecondLaterEndsAtOnce) {
    const auto [program, way] = GetParam();
    // Under the sanitizers, whose programs start slowly, one round.
    const int rounds = testsupport::sanitizedBuild ? 1 : 2;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ToldRun one(*program, way->telling, *core, shaderCache->path());
        if (!one.tellAndWait()) {
            ADD_FAILURE() << "never under way, or never ended\n" << one.run->program->output();
            continue;
        }
        std::ostringstream errors;
        errors << std::ifstream(one.folder() / "errors").rdbuf();
        const int endedBy = WIFSIGNALED(*one.status) ? WTERMSIG(*one.status) : 0;
        // An end within the grace is the program's own (else the grace cut short a wind-down
        // that a slow machine drew out).
        const bool byItself = one.took < platform::EndingSignals::windDownGrace;
        if (way->telling == Telling::controlCTwiceOnItsTerminal) {
            // By the second, before the grace would have ended it by the first.
            EXPECT_TRUE(one.toldTwice) << one.timeline.str();
            EXPECT_EQ(endedBy, SIGINT) << errors.str();
            EXPECT_TRUE(one.beforeTheGrace) << one.timeline.str();
        } else if (endedBy == SIGINT && one.toldTwice) {
            // Still winding down a second after SIGTERM: a second signal.
            EXPECT_TRUE(byItself);
        } else {
            EXPECT_EQ(endedBy, SIGTERM) << "status " << testsupport::exitCodeOf(*one.status) << "\n"
                                        << errors.str();
            if (byItself) {
                program->expectWoundDown(one.folder(), one.run->program->output());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachWay, ProgramToldToEndTest,
                         testing::Combine(testing::ValuesIn(eachOf(toldPrograms)),
                                          testing::ValuesIn(eachOf(ways))),
                         [](const testing::TestParamInfo<ProgramToldToEndTest::ParamType> &info) {
                             return std::string(std::get<0>(info.param)->name) +
                                    std::get<1>(info.param)->name;
                         });

// The programs that show a window, each in one on the display given.
const SignalledRun::Command windowedPrograms[] = {
    [](const fs::path &) -> std::vector<std::string> {
        return {INSTRUMENT_PROGRAM, "--bundle", bundles + "/magnetometer", "--source", "simulated"};
    },
    [](const fs::path &) -> std::vector<std::string> {
        return {INSTRUMENT_PROGRAM, "--gps-distance", "--source", "simulated"};
    },
    [](const fs::path &) -> std::vector<std::string> { return {INSTRUMENT_FRAME_PROGRAM}; },
    [](const fs::path &) -> std::vector<std::string> {
        return {SCENE_WINDOW_PROGRAM,
                std::string(VORLUND_SOURCE_DIR) + "/app/scenewindow/viewports.xml"};
    },
};

// Every property list a run left (its settings among them) reads whole.
void expectWholePropertyLists(const fs::path &folder) {
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".plist") {
            expectSavedSettings(entry.path());
        }
    }
}

// Losing its display (the X server ended under its window, as at a session's end) ends a
// program as SIGHUP does, once, on its main thread, whichever of its threads meets the broken
// connection first: it says which display it lost, ends with status 1 within three seconds, and
// leaves its settings whole; never a crash. A signal after the loss is the first signal, and
// changes nothing; a signal that came first ends the program by itself, the loss met during its
// wind-down. When the signal and the server's end are a moment apart, the program may take
// either first (EndingSignalsTest holds each order to its outcome).
TEST(ProgramSignalsTest, EachWindowEndsWithStatusOneWhenItsDisplayGoes) {
    enum class Signal { none, afterTheLossWasSaid, afterAMoment, justBefore };
    const struct Round {
        const char *what;
        Signal signal;
        std::chrono::milliseconds moment;
    } rounds[] = {
        {"the display lost", Signal::none, {}},
        {"SIGTERM once the loss was said", Signal::afterTheLossWasSaid, {}},
        {"SIGTERM at once", Signal::afterAMoment, std::chrono::milliseconds(0)},
        {"SIGTERM 20 ms after", Signal::afterAMoment, std::chrono::milliseconds(20)},
        {"SIGTERM 50 ms after", Signal::afterAMoment, std::chrono::milliseconds(50)},
        {"SIGTERM just before", Signal::justBefore, {}},
    };
    for (const Round &round : rounds) {
        // Under the sanitizers, whose programs start slowly, every other round.
        if (testsupport::sanitizedBuild && (&round - std::begin(rounds)) % 2 == 1) {
            continue;
        }
        SCOPED_TRACE(round.what);
        testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
        if (!desktop.notRunReason().empty()) {
            GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
        }
        std::vector<std::unique_ptr<SignalledRun>> started;
        const auto starting = std::chrono::steady_clock::now();
        for (const SignalledRun::Command &command : windowedPrograms) {
            started.push_back(std::make_unique<SignalledRun>(command, SIGTERM, std::nullopt,
                                                             desktop.display().c_str()));
        }
        for (const auto &one : started) {
            ASSERT_NE(desktop.windowOf(one->program->pid(), ""), 0u)
                << one->program->output() << "no window";
        }
        const auto startTook = std::chrono::steady_clock::now() - starting;
        const std::string lossSaid = "lost the connection to the display " + desktop.display();
        const auto errorsOf = [](const SignalledRun &one) {
            std::ostringstream errors;
            errors << std::ifstream(one.folder.path() / "errors").rdbuf();
            return errors.str();
        };
        const auto signalEach = [&] {
            for (const auto &one : started) {
                kill(one->program->pid(), SIGTERM);
            }
        };
        if (round.signal == Signal::justBefore) {
            signalEach();
        }
        const auto serverEnded = desktop.endServer();
        if (round.signal == Signal::afterAMoment) {
            std::this_thread::sleep_for(round.moment);
            signalEach();
        }
        if (round.signal == Signal::afterTheLossWasSaid) {
            for (const auto &one : started) {
                EXPECT_TRUE(one->program->waitUntil(
                    [&] { return errorsOf(*one).find(lossSaid) != std::string::npos; },
                    std::chrono::seconds(30)));
                kill(one->program->pid(), SIGTERM);
            }
        }
        std::vector<std::optional<int>> statuses;
        for (const auto &one : started) {
            statuses.push_back(one->program->waitForEnd(std::chrono::seconds(30)));
        }
        // All at once: the last of them ended by now, within 3 s where the machine is idle (the
        // end takes about as long as the start: 0.6 s each here). A busy machine slows the end
        // as it slows the start, so that the start of the same programs in the same round, twice
        // over, bounds the end there (measured with five busy loops a core: 2.6 s to start,
        // 2.0 s to end).
        const auto took = std::chrono::steady_clock::now() - serverEnded;
        std::cout << round.what << ": the last ended "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms after the server; they started in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(startTook).count()
                  << " ms\n";
        const std::chrono::steady_clock::duration idleBound = std::chrono::seconds(3);
        EXPECT_LT(took, std::max(idleBound, 2 * startTook) + round.moment);
        for (std::size_t i = 0; i < started.size(); ++i) {
            const SignalledRun &one = *started[i];
            SCOPED_TRACE(one.program->output());
            if (!statuses[i]) {
                continue; // a failure named already
            }
            const int status = testsupport::exitCodeOf(*statuses[i]);
            const std::string errors = errorsOf(one);
            const bool lossFirst = status == 1;
            const bool signalFirst = status == 128 + SIGTERM;
            if (round.signal == Signal::afterAMoment || round.signal == Signal::justBefore) {
                EXPECT_TRUE(lossFirst || signalFirst) << "status " << status << "\n" << errors;
            } else {
                EXPECT_TRUE(lossFirst) << "status " << status << "\n" << errors;
            }
            if (lossFirst) {
                EXPECT_NE(errors.find(lossSaid), std::string::npos) << errors;
            }
            expectWholePropertyLists(one.folder.path());
        }
    }
}

} // namespace
