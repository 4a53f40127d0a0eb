// What an idle instrument window costs the processor, against what the instrument's frames
// cost at the display's rate: the magnetometer product run as a user runs it, a process of its
// own over the simulated sensors at its phone size (320 x 480).
//
// - IdleInstrumentWindow: the program in a window on the X server of $DISPLAY (run the
//   benchmark under `xvfb-run -a`; it is skipped without a display), nobody touching it. Each
//   iteration is one second of wall time; its time is the CPU time the program's process (all
//   its threads) took in that second, so 1 s would be one whole core.
// - SixtyHeadlessFrames: the same program headless (--frames), the CPU time of 60 frames: the
//   process's CPU time for a run of 61 frames less that of a run of one, which leaves out the
//   start and the end. A run of frames lets the run loop serve the sensors for a frame's time
//   between frames, as the window does.
// An idle window that draws its frames at a 60 Hz refresh and nothing more costs about the
// second; one that draws as fast as it can costs many times more. The X server's own work (the
// copies of the frames) is in neither.
#include "bench/support/QuietProgram.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program over the magnetometer product with the simulated sensors, on its first tab, with
// more options.
pid_t startProgram(const std::vector<std::string> &more) {
    std::vector<std::string> arguments{VORLUND_INSTRUMENT_PROGRAM,
                                       "--bundle",
                                       VORLUND_BUNDLES_DIR "/magnetometer",
                                       "--source",
                                       "simulated",
                                       "--tab",
                                       "0"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return benchsupport::startQuietly(std::move(arguments));
}

// The CPU time a running process has taken so far, all its threads.
double cpuSecondsOf(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name in parentheses: utime and stime are the 12th and 13th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 1; index <= 13 && fields >> field; ++index) {
        if (index >= 12) {
            ticks += std::stod(field);
        }
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Runs the program to its end; the CPU time it took, or -1 when it failed.
double cpuSecondsOfRun(const std::vector<std::string> &more) {
    const pid_t child = startProgram(more);
    if (child == 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    const auto seconds = [](const timeval &time) {
        return double(time.tv_sec) + double(time.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_IdleInstrumentWindow(benchmark::State &state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display: run the benchmark under xvfb-run -a");
        return;
    }
    const testsupport::TemporaryFolder folder;
    const testsupport::ScopedEnvironment xdg = testsupport::xdgFoldersIn(folder.path());
    const pid_t program = startProgram({});
    if (program == 0) {
        state.SkipWithError("the program did not start");
        return;
    }
    // Started, launched and fading the needle in: the idle time begins after that.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    for (auto _ : state) {
        const double before = cpuSecondsOf(program);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.SetIterationTime(cpuSecondsOf(program) - before);
    }
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
}

void BM_SixtyHeadlessFrames(benchmark::State &state) {
    const testsupport::TemporaryFolder folder;
    const testsupport::ScopedEnvironment xdg = testsupport::xdgFoldersIn(folder.path());
    const auto run = [&](int frames) {
        return cpuSecondsOfRun({"--frames", std::to_string(frames), "--output",
                                (folder.path() / "frame.png").string()});
    };
    // The first run installs the product; the measured ones are ordinary launches.
    if (run(1) < 0) {
        state.SkipWithError("the headless program failed");
        return;
    }
    for (auto _ : state) {
        const double many = run(61);
        const double one = run(1);
        if (many < 0 || one < 0) {
            state.SkipWithError("the headless program failed");
            return;
        }
        state.SetIterationTime(std::max(many - one, 0.0));
    }
}

BENCHMARK(BM_IdleInstrumentWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SixtyHeadlessFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
