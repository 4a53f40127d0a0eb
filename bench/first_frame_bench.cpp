// The time from the instrument program's start to its first frame, for each product: the program
// run as a user runs it, a process of its own, headless over the product's bundle with the
// simulated sensors, for the shortest run it allows; the clock stops when the program names the
// frame file it wrote on its standard output. The runs of a product share one set of XDG
// folders, after a first run that is the product's installation, so that the measured runs are
// ordinary launches. Reported: the wall time to the frame file, and as a counter the process's
// whole CPU time (all its threads, to its end). Each launch is paired with one of the peer
// program (bench/peers/minimal_frame_program.cpp: SDL2, OpenGL ES 1.1 and libpng opening the
// same offscreen window, clearing, reading back and writing one PNG) run just before it, so that
// both meet the same load; the counters give the peer's times and the program's multiples of
// them.
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct ProgramRun {
    bool framed = false; // the frame file was named and the program ended with status 0
    double secondsToFrame = 0;
    double cpuSeconds = 0;
    std::string error;
};

double seconds(const timeval &time) {
    return double(time.tv_sec) + double(time.tv_usec) * 1e-6;
}

// Runs the program until it names the frame file on its standard output, then to its end.
ProgramRun runToFrameFile(std::vector<std::string> arguments, const std::string &frame) {
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    ProgramRun run;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        run.error = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        run.error = std::string("could not start the program: ") + std::strerror(spawned);
        return run;
    }
    // The program names the file once it is written, on a line of its own.
    std::string printed;
    bool named = false;
    char buffer[512];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        printed.append(buffer, std::size_t(got));
        if (!named && printed.find(frame + "\n") != std::string::npos) {
            run.secondsToFrame =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            named = true;
        }
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.framed = named && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.framed) {
        run.error = "the program wrote no frame (status " + std::to_string(status) + ")";
    }
    return run;
}

ProgramRun runToFirstFrame(const std::string &product, const std::filesystem::path &folder) {
    const std::string frame = (folder / "frame.png").string();
    return runToFrameFile({VORLUND_INSTRUMENT_PROGRAM, "--headless", "--bundle",
                           std::string(VORLUND_BUNDLES_DIR) + "/" + product, "--source",
                           "simulated", "--seconds", "0.001", "--output", frame},
                          frame);
}

ProgramRun runMinimalProgram(const std::filesystem::path &folder) {
    const std::string frame = (folder / "minimal.png").string();
    return runToFrameFile({VORLUND_MINIMAL_FRAME_PROGRAM, frame}, frame);
}

// A product's XDG folders, made at its first use with the installation's run in them.
struct InstalledProduct {
    explicit InstalledProduct(const std::string &product) {
        const testsupport::ScopedEnvironment xdg = environment();
        installation = runToFirstFrame(product, folder.path());
    }
    testsupport::ScopedEnvironment environment() const {
        return testsupport::xdgFoldersIn(folder.path());
    }
    testsupport::TemporaryFolder folder;
    ProgramRun installation;
};

const InstalledProduct &installed(const std::string &product) {
    static std::map<std::string, std::unique_ptr<InstalledProduct>> products;
    std::unique_ptr<InstalledProduct> &made = products[product];
    if (!made) {
        made = std::make_unique<InstalledProduct>(product);
    }
    return *made;
}

void BM_StartToFirstFrame(benchmark::State &state, const std::string &product) {
    const InstalledProduct &folders = installed(product);
    if (!folders.installation.framed) {
        state.SkipWithError(folders.installation.error.c_str());
        return;
    }
    const testsupport::ScopedEnvironment xdg = folders.environment();
    double seconds = 0, cpuSeconds = 0, peerSeconds = 0, peerCpuSeconds = 0;
    for (auto _ : state) {
        const ProgramRun peer = runMinimalProgram(folders.folder.path());
        const ProgramRun run = runToFirstFrame(product, folders.folder.path());
        for (const ProgramRun *failed : {&peer, &run}) {
            if (!failed->framed) {
                state.SkipWithError(failed->error.c_str());
                return;
            }
        }
        state.SetIterationTime(run.secondsToFrame);
        seconds += run.secondsToFrame;
        cpuSeconds += run.cpuSeconds;
        peerSeconds += peer.secondsToFrame;
        peerCpuSeconds += peer.cpuSeconds;
    }
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, average);
    state.counters["peer_ms"] = benchmark::Counter(peerSeconds * 1e3, average);
    state.counters["peer_cpu_ms"] = benchmark::Counter(peerCpuSeconds * 1e3, average);
    state.counters["times_peer"] = seconds / peerSeconds;
    state.counters["cpu_times_peer"] = cpuSeconds / peerCpuSeconds;
}

// One launch an iteration, repeated for the median.
void launches(benchmark::internal::Benchmark *runs) {
    runs->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(15)
        ->ReportAggregatesOnly(true);
}
BENCHMARK_CAPTURE(BM_StartToFirstFrame, magnetometer, std::string("magnetometer"))->Apply(launches);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, acceleration, std::string("acceleration"))->Apply(launches);

} // namespace
