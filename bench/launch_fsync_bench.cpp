// The disk flushes of a launch: the instrument program run as a user runs it, headless over the
// magnetometer product with the simulated sensors for one frame, its fsync and fdatasync calls
// recorded by a library loaded ahead of the C library (bench/support/FsyncRecorder.cpp). The
// runs share one set of XDG folders after a first run that is the installation, so that the
// measured runs are ordinary launches; the installation's count is reported beside them.
// Reported as counters: the flushes of a launch, and of them those of the user defaults.
#include "bench/support/QuietProgram.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Flushes {
    bool ran = false;
    int all = 0;
    int userDefaults = 0;
};

// One headless run of one frame with the recorder loaded; what it flushed.
Flushes launch(const std::filesystem::path &folder) {
    const std::filesystem::path log = folder / "fsync.log";
    std::filesystem::remove(log);
    const testsupport::ScopedEnvironment recorder{{"LD_PRELOAD", VORLUND_FSYNC_RECORDER},
                                                  {"VORLUND_FSYNC_LOG", log.c_str()}};
    std::vector<std::string> arguments{VORLUND_INSTRUMENT_PROGRAM,
                                       "--headless",
                                       "--bundle",
                                       std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
                                       "--source",
                                       "simulated",
                                       "--frames",
                                       "1",
                                       "--output",
                                       (folder / "frame.png").string()};
    const pid_t child = benchsupport::startQuietly(std::move(arguments));
    Flushes flushes;
    int status = 0;
    if (child == 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return flushes;
    }
    flushes.ran = true;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        ++flushes.all;
        // The new file and its folder.
        if (line.find("UserDefaults.plist") != std::string::npos ||
            line.ends_with("/config/org.example.zelvora")) {
            ++flushes.userDefaults;
        }
    }
    return flushes;
}

void BM_LaunchFlushes(benchmark::State &state) {
    testsupport::TemporaryFolder folder;
    const testsupport::ScopedEnvironment xdg = testsupport::xdgFoldersIn(folder.path());
    const Flushes installation = launch(folder.path());
    if (!installation.ran) {
        state.SkipWithError("the installation's run failed");
        return;
    }
    Flushes total;
    for (auto _ : state) {
        const Flushes flushes = launch(folder.path());
        if (!flushes.ran) {
            state.SkipWithError("a launch failed");
            return;
        }
        total.all += flushes.all;
        total.userDefaults += flushes.userDefaults;
    }
    using benchmark::Counter;
    state.counters["fsyncs"] = Counter(total.all, Counter::kAvgIterations);
    state.counters["user_defaults_fsyncs"] = Counter(total.userDefaults, Counter::kAvgIterations);
    state.counters["installation_fsyncs"] = installation.all;
}
BENCHMARK(BM_LaunchFlushes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
