// Recording files: every value reads back bit for bit, whatever the locale, a damaged line is
// reported with its place, a file cut short keeps its whole lines, and only regular files are
// read.
#include "platform/motion/SensorRecording.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::motion;

namespace {

TEST(SensorRecordingTest, EverySampleReadsBackExactly) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "session.txt";
    const double third = 1.0 / 3.0;
    const double tiny = std::numeric_limits<double>::denorm_min();
    SensorRecording written;
    written.accelerometer = {{{0.1, -third, 1e300}, 12.345678901234567}, {{-0.0, tiny, 2}, 13}};
    written.deviceMotion = {{{1, 2, 3}, 0.25, -0.5, third, {0, 0, -1}, 14.5}};
    written.heading = {{{-30.125, 12.5, -44}, 123.4, 126.4, -1, 15}};
    written.location = {{{47.123456789012345, 8.5, 4, 420, 9, 1.5, -1}, 16}};
    {
        // A comma locale must not change the numbers.
        const char *former = std::setlocale(LC_NUMERIC, nullptr);
        const std::string saved = former ? former : "C";
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        auto writer = SensorRecordingWriter::create(file);
        ASSERT_TRUE(writer) << writer.error();
        for (const auto &s : written.accelerometer) {
            writer.value()->write(s);
        }
        writer.value()->write(written.deviceMotion[0]);
        writer.value()->write(written.heading[0]);
        writer.value()->write(written.location[0]);
        EXPECT_EQ(writer.value()->failure(), "");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    const auto read = SensorRecording::read(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().accelerometer, written.accelerometer);
    EXPECT_TRUE(std::signbit(read.value().accelerometer[1].acceleration.x));
    EXPECT_EQ(read.value().deviceMotion, written.deviceMotion);
    EXPECT_EQ(read.value().heading, written.heading);
    EXPECT_EQ(read.value().location, written.location);
}

// Every number of a line is finite: an altitude that is not known goes as 0 with a negative
// vertical accuracy, which older recordings of fixes without altitude hold too, and comes back
// as not known; an altitude without its error comes back with it.
TEST(SensorRecordingTest, AnAltitudeThatIsNotKnownReadsBackAsNotKnown) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "fixes.rec";
    const std::vector<TimedLocation> written = {
        {{47.5, 8.25, -1, std::nullopt, -1, -1, -1}, 1},
        {{47.5, 8.25, 17.1, 410, -1, 0, 0}, 2},
        {{47.5, 8.25, 4, -12.5, 9, 1.5, 271}, 3},
    };
    {
        auto writer = SensorRecordingWriter::create(file);
        ASSERT_TRUE(writer) << writer.error();
        for (const TimedLocation &location : written) {
            writer.value()->write(location);
        }
    }
    const auto read = SensorRecording::read(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().location, written);

    std::ofstream(file) << "# vorlund sensor recording 1\n"
                        << "location 1 47.5 8.25 -1 0 -1 -1 -1\n"
                        << "location 2 47.5 8.25 4 0 9 1.5 271\n";
    const auto older = SensorRecording::read(file);
    ASSERT_TRUE(older) << older.error();
    ASSERT_EQ(older.value().location.size(), 2u);
    EXPECT_EQ(older.value().location[0].sample.altitude, std::nullopt);
    EXPECT_EQ(older.value().location[1].sample.altitude, 0) << "sea level, with its error";
}

TEST(SensorRecordingTest, ADamagedLineIsReportedWithItsPlace) {
    testsupport::TemporaryFolder folder;
    const std::string longLine = "accelerometer 1 2 3 " + std::string(2000, '4');
    const struct {
        std::string line;
        const char *error;
    } cases[] = {
        {"accelerometer 1 2 3", ":3: not a sample line"},
        {"accelerometer 1 2 3 x", ":3: a value is not a number"},
        {"accelerometer 1 2 3 4,5", ":3: a value is not a number"},
        {"gyroscope 1 2 3 4", ":3: not a sample line"},
        // A time that no clock reaches, and values that draw nothing.
        {"accelerometer inf 1 2 3", ":3: a value is not a number"},
        {"accelerometer 1 nan 2 3", ":3: a value is not a number"},
        {"heading 1 2 3 4 5 6 -infinity", ":3: a value is not a number"},
        {"accelerometer 1 2 3 1e400", ":3: a value is not a number"},
        {longLine, ":3: a line is longer than the longest sample line"},
        // A line end alone is no line.
        {"accelerometer 1 2 3 4\r\r", ":3: a value is not a number"},
    };
    for (const auto &c : cases) {
        const auto file = folder.path() / "broken.txt";
        std::ofstream(file) << "# vorlund sensor recording 1\n\n" << c.line << "\n";
        const auto read = SensorRecording::read(file);
        ASSERT_FALSE(read) << c.line;
        EXPECT_EQ(read.error(), file.string() + c.error);
    }
    EXPECT_FALSE(SensorRecording::read(folder.path() / "missing.txt"));
}

TEST(SensorRecordingTest, AFileWithoutSamplesIsRefused) {
    testsupport::TemporaryFolder folder;
    const auto empty = folder.path() / "empty.rec";
    std::ofstream(empty).flush();
    const auto commentsOnly = folder.path() / "comments.rec";
    std::ofstream(commentsOnly) << "# vorlund sensor recording 1\n\n# nothing recorded\n";
    const struct {
        std::filesystem::path file;
        std::string error;
    } cases[] = {
        {empty, "no samples in " + empty.string()},
        {commentsOnly, "no samples in " + commentsOnly.string()},
    };
    for (const auto &c : cases) {
        const auto read = SensorRecording::read(c.file);
        ASSERT_FALSE(read) << c.file;
        EXPECT_EQ(read.error(), c.error);
    }
}

// Only a regular file is read: a FIFO would hold the program in open() until something wrote
// into it, a device of endless bytes would be read for ever.
TEST(SensorRecordingTest, WhatIsNotARegularFileIsRefused) {
    testsupport::TemporaryFolder folder;
    const auto fifo = folder.path() / "fifo.rec";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path &file :
         {fifo, folder.path(), std::filesystem::path("/dev/zero")}) {
        const auto read = SensorRecording::read(file);
        ASSERT_FALSE(read) << file;
        EXPECT_EQ(read.error(), file.string() + ": cannot read: not a regular file");
    }
    const auto missing = SensorRecording::read(folder.path() / "missing.rec");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (folder.path() / "missing.rec").string() +
                                   ": cannot open: No such file or directory");
}

// A writer killed (or a disk filled) in the middle of a line leaves its start at the end of the
// file, and a crash (a power cut on ext4 or XFS) may leave a run of zeros of any length there:
// the whole lines before are the recording, and it says where it was cut. The same damage
// before the last line, or followed by a line end, is still refused.
TEST(SensorRecordingTest, ACutLastLineIsLeftOutAndNamed) {
    testsupport::TemporaryFolder folder;
    const std::string whole = "# vorlund sensor recording 1\naccelerometer 1 0 0 -1\n"
                              "heading 1.01 20 0 -40 90 92 5\n";
    const std::string kilobyteOfZeros(1024, '\0');
    const std::string fourKilobytesOfZeros(4096, '\0');
    const std::string megabyteOfZeros(1 << 20, '\0');
    const struct {
        std::string text;
        std::string error; // empty: read, the last line left out
    } cases[] = {
        {whole + "accelerometer 1.02 0 0", ""},
        {whole + "accelerometer 1.02 0 0 -", ""},
        {whole + "location 1.02 47.5 8.25 4 408 9 1.5 9e", ""},
        {whole + "heading 1.", ""},
        {whole + "acc", ""},
        // Cut within its last number ("-1.25"), it still reads, as another value.
        {whole + "accelerometer 1.02 0 0 -1", ""},
        {whole + "accelerometer 1.02 0 0 -1\r", ""},
        {whole + kilobyteOfZeros, ""},
        // Longer than the longest line: refused whole before.
        {whole + fourKilobytesOfZeros, ""},
        {whole + megabyteOfZeros, ""},
        {whole + "accelerometer 1.02 0" + fourKilobytesOfZeros, ""},
        {whole + "accelerometer 1.02 0 0 -1\r" + fourKilobytesOfZeros, ""},
        {whole + std::string(4096, '7'), ""},
        // The same cut lines with their line end were written whole, and damaged later.
        {whole + "accelerometer 1.02 0 0\n", ":4: not a sample line"},
        {whole + "accelerometer 1.02 0 0 -\n", ":4: a value is not a number"},
        {whole + "accelerometer 1.02 0 0\naccelerometer 1.03 0 0 -1\n", ":4: not a sample line"},
        {whole + "acc\naccelerometer 1.03 0 0 -1", ":4: not a sample line"},
        {whole + kilobyteOfZeros + "\n", ":4: not a sample line"},
        {whole + fourKilobytesOfZeros + "\n", ":4: a line is longer than the longest sample line"},
        {whole + fourKilobytesOfZeros + "\naccelerometer 1.03 0 0 -1\n",
         ":4: a line is longer than the longest sample line"},
        // Lines ended by CR alone are no cut line, however long.
        {whole + "accelerometer 1.02 0 0 -1\raccelerometer 1.03 0 0 -1\r" + std::string(2000, '#') +
             "\r",
         ":4: a line is longer than the longest sample line"},
    };
    for (const auto &c : cases) {
        const auto file = folder.path() / "cut.rec";
        std::ofstream(file) << c.text;
        const auto read = SensorRecording::read(file);
        if (!c.error.empty()) {
            ASSERT_FALSE(read) << c.text.substr(0, 200);
            EXPECT_EQ(read.error(), file.string() + c.error);
            continue;
        }
        ASSERT_TRUE(read) << c.text.substr(0, 200) << ": " << read.error();
        EXPECT_EQ(read.value().accelerometer, (std::vector<AccelerometerSample>{{{0, 0, -1}, 1}}));
        EXPECT_EQ(read.value().heading.size(), 1u);
        EXPECT_TRUE(read.value().location.empty());
        EXPECT_EQ(read.value().cutShort,
                  file.string() + ":4: the last line is cut short and left out");
    }
}

// Each sample is in the file once the writer has returned, a whole line: a writer killed at any
// moment leaves whole lines only.
TEST(SensorRecordingTest, EachSampleIsInTheFileAsItComes) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "live.rec";
    auto writer = SensorRecordingWriter::create(file);
    ASSERT_TRUE(writer) << writer.error();
    for (int sample = 0; sample < 3; ++sample) {
        writer.value()->write(AccelerometerSample{{0.5, 0, -1}, 7.0 + sample});
        const auto read = SensorRecording::read(file);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read.value().accelerometer.size(), std::size_t(sample + 1));
        EXPECT_EQ(read.value().cutShort, "");
    }
}

// Records five samples in a child process whose files may grow to `limit` bytes (a write past
// it fails as on a full disk): what the writer told, one line each, then its failure().
std::string recordUnderSizeLimit(const std::filesystem::path &file, rlim_t limit) {
    int told[2];
    if (pipe(told) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(told[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        std::string heard;
        auto writer = SensorRecordingWriter::create(file);
        if (!writer) {
            heard = "not created: " + writer.error() + "\n";
        } else {
            writer.value()->whenFailed(
                [&heard](const std::string &failure) { heard += failure + "\n"; });
            for (int sample = 0; sample < 5; ++sample) {
                writer.value()->write(AccelerometerSample{{0.5, 0, -1}, 7});
            }
            heard += "failure(): " + writer.value()->failure() + "\n";
        }
        const bool sent = write(told[1], heard.data(), heard.size()) == ssize_t(heard.size());
        _exit(sent ? 0 : 1);
    }
    close(told[1]);
    std::string heard;
    char buffer[4096];
    for (ssize_t count; (count = read(told[0], buffer, sizeof buffer)) > 0;) {
        heard.append(buffer, std::size_t(count));
    }
    close(told[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return heard;
}

// A write the disk cannot take leaves the whole lines before it: what went of the line is cut
// back, and the recording stops there (a later, shorter line that fitted would leave a gap),
// told once with the samples the file holds. A limit of the file's size fails the writes as a
// full disk does.
TEST(SensorRecordingTest, AFailedWriteStopsTheRecordingAfterItsLastWholeLine) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "limited.rec";
    const std::string header = "# vorlund sensor recording 1\n";
    const std::string line = "accelerometer 7 0.5 0 -1\n";
    const std::string stopped =
        file.string() + ": File too large: the recording stops after 2 readings";
    const struct {
        const char *what;
        rlim_t limit;
        std::string told;
        std::string left; // what the file holds then
    } cases[] = {
        {"a line cut", header.size() + 2 * line.size() + 9,
         stopped + "\nfailure(): " + stopped + "\n", header + line + line},
        {"no room after a line", header.size() + 2 * line.size(),
         stopped + "\nfailure(): " + stopped + "\n", header + line + line},
        {"a header cut", 10, "not created: " + file.string() + ": cannot create: File too large\n",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recordUnderSizeLimit(file, c.limit), c.told);
        std::ostringstream left;
        left << std::ifstream(file, std::ios::binary).rdbuf();
        EXPECT_EQ(left.str(), c.left);
    }
}

// A recording copied through a system that writes CR LF line ends reads as the original.
TEST(SensorRecordingTest, LinesMayEndInCarriageReturnAndLineFeed) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "crlf.rec";
    std::ofstream(file) << "# vorlund sensor recording 1\r\n\r\naccelerometer 1.5 0 0.25 -1\r\n"
                        << "location 2 47.5 8.25 4 408 9 1.5 271\r\n";
    const auto read = SensorRecording::read(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().accelerometer, (std::vector<AccelerometerSample>{{{0, 0.25, -1}, 1.5}}));
    EXPECT_EQ(read.value().location,
              (std::vector<TimedLocation>{{{47.5, 8.25, 4, 408, 9, 1.5, 271}, 2}}));
}

} // namespace
