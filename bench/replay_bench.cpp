// A replay of a recording whose size the run chooses (VORLUND_REPLAY_BENCH_MB megabytes, 16 when
// not set; the figures for a day's recording take 1024), played as fast as its streams are
// taken: the readings it hands over a second, from opening the file to its last sample, and the
// memory it holds while it plays ("heap MB": what the allocator has handed out beyond what was
// held before; "peak RSS MB": the process's, so run one benchmark a process to read it). The
// file read as it plays, against its peer, the recording read whole into memory and played from
// there.
#include "platform/motion/ReplaySource.h"
#include "platform/motion/SensorRecording.h"
#include "platform/motion/SensorRecordingFile.h"
#include "tests/support/GeneratedRecording.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

using namespace platform::motion;

namespace {

// The recording, written once a run in the temporary folder and removed at its end: the
// generated session (tests/support/GeneratedRecording.h), until the file has the size asked
// for.
class ChosenSizeRecording {
public:
    ChosenSizeRecording() {
        const char *megabytes = std::getenv("VORLUND_REPLAY_BENCH_MB");
        const std::uintmax_t size = std::uintmax_t(megabytes ? std::atol(megabytes) : 16) << 20;
        path = std::filesystem::temp_directory_path() /
               ("vorlund-replay-bench-" + std::to_string(getpid()) + ".rec");
        auto writer = SensorRecordingWriter::create(path);
        if (!writer) {
            std::abort();
        }
        for (long tick = 0; tick % 10000 != 0 || std::filesystem::file_size(path) < size; ++tick) {
            testsupport::writeRecordedTick(*writer.value(), tick);
        }
    }
    ~ChosenSizeRecording() { std::filesystem::remove(path); }

    std::filesystem::path path;
};

const ChosenSizeRecording &recording() {
    static const ChosenSizeRecording generated;
    return generated;
}

long heapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return long(heap.uordblks + heap.hblkhd);
}

// Plays every stream of the source to its end as fast as the handlers take the samples: how
// many there were, and the most heap held beyond `before` at a look every 64 Ki samples.
struct Played {
    long samples = 0;
    long mostHeld = 0;
};

Played playToEnd(ReplaySource &replay, long before) {
    std::atomic<long> samples = 0;
    std::atomic<long> mostHeld = heapBytes() - before;
    const auto taken = [&] {
        if ((samples.fetch_add(1) & 0xffff) == 0) {
            mostHeld = std::max(mostHeld.load(), heapBytes() - before);
        }
    };
    std::mutex mutex;
    std::condition_variable ended;
    bool playedOut = false;
    replay.startAccelerometerUpdates(0, [&](const AccelerometerSample &) { taken(); });
    replay.startDeviceMotionUpdates(0, [&](const DeviceMotionSample &) { taken(); });
    replay.startHeadingUpdates(0, [&](const HeadingSample &) { taken(); });
    replay.startUpdatingLocation([&](const platform::location::LocationSample &) { taken(); }, {});
    replay.whenPlayedOut([&] {
        std::lock_guard lock(mutex);
        playedOut = true;
        ended.notify_all();
    });
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return playedOut; });
    return {samples.load(), mostHeld.load()};
}

// A replay at speed 0 of the recording, or why it cannot be had.
using OpenReplay =
    std::function<platform::Outcome<std::unique_ptr<ReplaySource>>(const std::filesystem::path &)>;

void replayToEnd(benchmark::State &state, const OpenReplay &open) {
    // Written before the clock runs.
    const std::filesystem::path &file = recording().path;
    Played played;
    for (auto _ : state) {
        const long before = heapBytes();
        auto replay = open(file);
        if (!replay) {
            state.SkipWithError(replay.error().c_str());
            return;
        }
        played = playToEnd(*replay.value(), before);
    }
    state.SetItemsProcessed(played.samples * long(state.iterations()));
    state.counters["heap MB"] = double(played.mostHeld) / (1 << 20);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak RSS MB"] = double(usage.ru_maxrss) / 1024;
    state.counters["file MB"] = double(std::filesystem::file_size(recording().path)) / (1 << 20);
}

void BM_ReplayReadAsItPlays(benchmark::State &state) {
    replayToEnd(
        state,
        [](const std::filesystem::path &file) -> platform::Outcome<std::unique_ptr<ReplaySource>> {
            auto opened = SensorRecordingFile::open(file);
            if (!opened) {
                return platform::Failure{opened.error()};
            }
            return std::make_unique<ReplaySource>(opened.value(), 0);
        });
}
BENCHMARK(BM_ReplayReadAsItPlays)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ReplayHeldWhole(benchmark::State &state) {
    replayToEnd(
        state,
        [](const std::filesystem::path &file) -> platform::Outcome<std::unique_ptr<ReplaySource>> {
            auto read = SensorRecording::read(file);
            if (!read) {
                return platform::Failure{read.error()};
            }
            return std::make_unique<ReplaySource>(std::move(read).value(), 0);
        });
}
BENCHMARK(BM_ReplayHeldWhole)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
