// Recording files read as they are replayed: a replay holds no more of a recording of many
// minutes than of one of a few seconds, a stream started again where another stood plays the
// rest, and a file changed while it plays ends its streams where it no longer reads, saying so.
#include "platform/motion/SensorRecordingFile.h"

#include "platform/motion/ReplaySource.h"
#include "platform/motion/SensorRecording.h"
#include "platform/motion/SensorSources.h"
#include "platform/motion/SteppedReplaySource.h"
#include "tests/support/GeneratedRecording.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/SampleCollector.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

using namespace platform::motion;

namespace {

using testsupport::SampleCollector;

// The memory the allocator has handed out and not got back: what the process holds, as
// opposed to what it has freed and the allocator keeps for later.
long heapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return long(heap.uordblks + heap.hblkhd);
}

// A replay played a little way into its recording: the heap it holds then, beyond what was
// held before it opened the file.
using PartlyPlayed = std::function<long(const std::filesystem::path &)>;

// The threaded replay the programs take their sensors from, every stream started.
long heldByReplay(const std::filesystem::path &file) {
    SampleCollector<AccelerometerSample> accelerations;
    SampleCollector<DeviceMotionSample> motions;
    SampleCollector<HeadingSample> headings;
    SampleCollector<platform::location::LocationSample> fixes;
    const long before = heapBytes();
    const auto sources = openSensorSources("replay:" + file.string());
    EXPECT_TRUE(sources) << sources.error();
    if (!sources) {
        return 0;
    }
    const auto &motion = sources.value().motion;
    motion->startAccelerometerUpdates(0.01, accelerations.handler());
    motion->startDeviceMotionUpdates(0.01, motions.handler());
    motion->startHeadingUpdates(0.02, headings.handler());
    sources.value().location->startUpdatingLocation(fixes.handler(), {});
    accelerations.waitFor(5);
    motions.waitFor(5);
    headings.waitFor(3);
    fixes.waitFor(1);
    const long held = heapBytes() - before;
    motion->stopAccelerometerUpdates();
    motion->stopDeviceMotionUpdates();
    motion->stopHeadingUpdates();
    sources.value().location->stopUpdatingLocation();
    return held;
}

// The stepped replay of a run drawn frame by frame, stepped two seconds in.
long heldBySteppedReplay(const std::filesystem::path &file) {
    std::size_t delivered = 0;
    const long before = heapBytes();
    const auto recording = SensorRecordingFile::open(file);
    EXPECT_TRUE(recording) << recording.error();
    if (!recording) {
        return 0;
    }
    SteppedReplaySource replay(recording.value());
    replay.startAccelerometerUpdates(0.01, [&](const AccelerometerSample &) { ++delivered; });
    replay.startHeadingUpdates(0.02, [&](const HeadingSample &) { ++delivered; });
    replay.advanceTo(1.995);
    EXPECT_EQ(delivered, 200u + 100u);
    return heapBytes() - before;
}

// Far less than the samples of the long recording take in memory (over 15 MB), far more than
// the allocator's own bookkeeping moves between two runs.
constexpr long toleratedDifference = 1 << 20;

TEST(SensorRecordingFileTest, AReplayHoldsNoMoreOfALongRecordingThanOfAShortOne) {
    testsupport::TemporaryFolder folder;
    const auto few = folder.path() / "seconds.rec";
    const auto many = folder.path() / "minutes.rec";
    ASSERT_TRUE(testsupport::writeRecordedSession(few, 3));
    // Under the sanitizers, whose allocators the heap figures do not see, the replays only run.
    ASSERT_TRUE(
        testsupport::writeRecordedSession(many, testsupport::sanitizedBuild ? 60 : 20 * 60));
    const struct {
        const char *replay;
        PartlyPlayed held;
    } cases[] = {{"threaded", heldByReplay}, {"stepped", heldBySteppedReplay}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replay);
        const long short_ = c.held(few);
        const long long_ = c.held(many);
        if (!testsupport::sanitizedBuild) {
            EXPECT_LT(long_ - short_, toleratedDifference)
                << "a few seconds: " << short_ << " bytes, many minutes: " << long_ << " bytes";
        }
    }
}

// The samples a cursor of the stream reads from the place on, and why it ended, if it failed.
template <class Sample>
std::vector<Sample> samplesFrom(const RecordedSamples &recording, RecordingPlace from,
                                std::string *failure = nullptr) {
    const auto cursor = recording.samples(recordedStreamOf<Sample>(), from);
    std::vector<Sample> samples;
    for (RecordedSample sample; cursor->next(sample);) {
        samples.push_back(std::get<Sample>(sample));
    }
    if (failure) {
        *failure = cursor->failure();
    }
    return samples;
}

// A stream stopped and started again goes on where it stood, whatever lies between its lines:
// other streams' lines, comments, line ends of two characters, a byte order mark at the start,
// a cut last line.
TEST(SensorRecordingFileTest, AStreamGoesOnWhereAnotherOfItsCursorsStood) {
    testsupport::TemporaryFolder folder;
    const std::string lines = "accelerometer 1 0 0 -1\nheading 1.01 20 0 -40 90 92 5\n"
                              "# a note\n\naccelerometer 1.02 0 0.5 -1\n"
                              "heading 1.03 21 0 -40 91 93 5\naccelerometer 1.04 0 1 -1\n";
    std::string crlf;
    for (const char character : lines) {
        crlf += character == '\n' ? "\r\n" : std::string(1, character);
    }
    for (const std::string &text : {lines, "\xEF\xBB\xBF" + crlf, lines + "heading 1.05 2"}) {
        SCOPED_TRACE(text);
        const auto file = folder.path() / "session.rec";
        std::ofstream(file, std::ios::binary) << text;
        const auto recording = SensorRecordingFile::open(file);
        ASSERT_TRUE(recording) << recording.error();
        const auto whole = samplesFrom<AccelerometerSample>(*recording.value(), {});
        ASSERT_EQ(whole.size(), 3u);
        EXPECT_EQ(samplesFrom<HeadingSample>(*recording.value(), {}).size(), 2u);
        for (std::size_t taken = 0; taken <= whole.size(); ++taken) {
            RecordedStreamReader<AccelerometerSample> reader(*recording.value());
            for (std::size_t index = 0; index < taken; ++index) {
                reader.advance();
            }
            EXPECT_EQ(samplesFrom<AccelerometerSample>(*recording.value(), reader.place()),
                      std::vector(whole.begin() + std::ptrdiff_t(taken), whole.end()))
                << taken << " taken";
        }
    }
}

// What plays is the file as it was opened: lines written to it afterwards do not play, and a
// stream whose lines no longer read as they did ends there, naming the line and the stream.
TEST(SensorRecordingFileTest, AFileChangedAfterItWasOpenedPlaysNoFurtherThanItStillReads) {
    testsupport::TemporaryFolder folder;
    const std::string first = "accelerometer 1 0 0 -1\n";
    const std::string second = "accelerometer 1.02 0 0.5 -1\n";
    const std::string original = "# vorlund sensor recording 1\n" + first + second;
    const struct {
        const char *change;
        std::function<void(const std::filesystem::path &)> make;
        std::size_t played;
        std::string failure; // after the file's name
    } cases[] = {
        {"appended", [&](const auto &file) { std::ofstream(file, std::ios::app) << first; }, 2, ""},
        {"cut short",
         [&](const auto &file) { std::filesystem::resize_file(file, original.size() - 4); }, 1,
         ":3: the file is shorter than when it was opened; its accelerometer samples end here"},
        {"overwritten",
         [&](const auto &file) {
             std::ofstream(file, std::ios::in | std::ios::out)
                 .seekp(std::streamoff(original.size() - second.size()))
                 .write("accelerometer 1.02 x", 20);
         },
         1, ":3: changed since it was opened; its accelerometer samples end here"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const auto file = folder.path() / "changing.rec";
        std::ofstream(file) << original;
        const auto recording = SensorRecordingFile::open(file);
        ASSERT_TRUE(recording) << recording.error();
        c.make(file);
        std::string failure;
        EXPECT_EQ(samplesFrom<AccelerometerSample>(*recording.value(), {}, &failure).size(),
                  c.played);
        EXPECT_EQ(failure, c.failure.empty() ? "" : file.string() + c.failure);
    }
}

// The streams of a file cut while they play each end where it no longer reads, and the file
// says so once, for the first of them: to the program's own call, else as "<program>: ..." on
// standard error and in the log. Each cursor still tells its own failure.
TEST(SensorRecordingFileTest, TheFirstFailureOfItsStreamsIsSaidOnce) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "cut.rec";
    const std::string prefix = file.string();
    const std::string accelerometerEnds =
        prefix + ":1: the file is shorter than when it was opened; its accelerometer samples end "
                 "here";
    const std::string headingEnds =
        prefix + ":1: the file is shorter than when it was opened; its heading samples end here";
    for (const bool programListens : {true, false}) {
        SCOPED_TRACE(programListens ? "the program's call" : "the log");
        std::ofstream(file) << "# vorlund sensor recording 1\naccelerometer 1 0 0 -1\n"
                            << "heading 1.01 20 0 -40 90 92 5\naccelerometer 1.02 0 0 -1\n";
        const auto recording = SensorRecordingFile::open(file);
        ASSERT_TRUE(recording) << recording.error();
        std::vector<std::string> told;
        if (programListens) {
            recording.value()->whenStreamsFail(
                [&told](const std::string &failure) { told.push_back(failure); });
        }
        const testsupport::LogRecorder log;
        std::filesystem::resize_file(file, 0);
        std::string accelerometerFailure;
        std::string headingFailure;
        EXPECT_TRUE(samplesFrom<AccelerometerSample>(*recording.value(), {}, &accelerometerFailure)
                        .empty());
        EXPECT_TRUE(samplesFrom<HeadingSample>(*recording.value(), {}, &headingFailure).empty());
        EXPECT_EQ(accelerometerFailure, accelerometerEnds);
        EXPECT_EQ(headingFailure, headingEnds);
        const std::string program = program_invocation_short_name;
        EXPECT_EQ(told,
                  programListens ? std::vector{accelerometerEnds} : std::vector<std::string>{});
        EXPECT_EQ(log.lines(), programListens ? std::vector<std::string>{}
                                              : std::vector{program + ": " + accelerometerEnds});
    }
}

} // namespace
