// The sensor-monitor program over short recordings: a recording that runs out ends the run with
// a line that says how many readings there were, readings no sensor can give are dropped, the
// printed times read as the times they are, and sensors replay with their recorded time
// relation. Its own recordings keep what was recorded however the run ends. Its live sources
// say what they cannot read, and show what they can: IIO sensors that umockdev describes, and
// GPS daemons that cannot be reached or send lines longer than any report.
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/FakeGpsDaemon.h"
#include "tests/support/FileContents.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/RunsRefusedAtStart.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TextOccurrences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using testsupport::contentsOf;

namespace {

struct MonitorRun {
    int status = -1;
    std::vector<std::string> readings; // the lines of standard output
    std::string messages;              // standard error
};

class SensorMonitorTest : public testing::Test {
protected:
    // Writes the recording's sample lines after its header and gives its path.
    std::string recording(const std::string &name, const std::vector<std::string> &samples) {
        const std::filesystem::path file = folder.path() / name;
        std::ofstream out(file);
        out << "# vorlund sensor recording 1\n";
        for (const std::string &sample : samples) {
            out << sample << "\n";
        }
        return file.string();
    }

    // Runs the program in UTC with its own settings folder, started in the folder `in` when
    // given, through the launcher when given (umockdev-run and its options); a run that does not
    // end within a minute is killed (status 137).
    MonitorRun run(const std::vector<std::string> &arguments, const std::filesystem::path &in = {},
                   const std::vector<std::string> &launcher = {}) {
        std::string command = "XDG_CONFIG_HOME=" + testsupport::shellQuoted(folder.path()) +
                              " TZ=UTC timeout -s KILL 60 ";
        for (const std::string &part : launcher) {
            command += testsupport::shellQuoted(part) + " ";
        }
        command += testsupport::shellQuoted(SENSOR_MONITOR_PROGRAM);
        if (!in.empty()) {
            command = "cd " + testsupport::shellQuoted(in) + " && " + command;
        }
        for (const std::string &argument : arguments) {
            command += " " + testsupport::shellQuoted(argument);
        }
        const std::filesystem::path out = folder.path() / "out";
        const std::filesystem::path err = folder.path() / "err";
        const std::filesystem::path status = folder.path() / "status";
        testsupport::commandOutput(command + " >" + testsupport::shellQuoted(out) + " 2>" +
                                   testsupport::shellQuoted(err) + "; echo $? >" +
                                   testsupport::shellQuoted(status));
        MonitorRun result;
        std::ifstream(status) >> result.status;
        std::ifstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            result.readings.push_back(line);
        }
        std::ostringstream messages;
        messages << std::ifstream(err).rdbuf();
        result.messages = messages.str();
        return result;
    }

    // Starts the program as a shell would, reading its lines, in UTC with its own settings
    // folder and temporary folder; its standard error goes to the file "err". outputCapacity:
    // as ForegroundProgram's; launcher: as run's.
    std::unique_ptr<testsupport::ForegroundProgram>
    start(const std::vector<std::string> &arguments,
          std::optional<int> outputCapacity = std::nullopt,
          const std::vector<std::string> &launcher = {}) {
        const testsupport::ScopedEnvironment environment{{"XDG_CONFIG_HOME", folder.path().c_str()},
                                                         {"TMPDIR", folder.path().c_str()},
                                                         {"TZ", "UTC"}};
        std::vector<std::string> command = launcher;
        command.push_back(SENSOR_MONITOR_PROGRAM);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<testsupport::ForegroundProgram>(command, folder.path() / "err",
                                                                outputCapacity);
    }

    // How many lines the program has printed.
    static std::size_t linesOf(const testsupport::ForegroundProgram &program) {
        return std::size_t(std::count(program.output().begin(), program.output().end(), '\n'));
    }

    static std::string endLine(std::size_t readings) {
        return "sensor-monitor: the recording ended after " + std::to_string(readings) +
               " readings\n";
    }

    testsupport::TemporaryFolder folder;
};

// The seconds of the day of a printed reading's time stamp.
double secondsOfDay(const std::string &line) {
    const std::regex timestamp(
        " timestamp=\\d{4}-\\d\\d-\\d\\dT(\\d\\d):(\\d\\d):(\\d\\d\\.\\d{6})");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, timestamp)) << line;
    return match.empty()
               ? 0
               : std::stod(match[1]) * 3600 + std::stod(match[2]) * 60 + std::stod(match[3]);
}

const std::vector<std::string> threeAccelerations = {
    "accelerometer 0 0 0 -1", "accelerometer 0.01 0 0 -1", "accelerometer 0.02 0 0 -1"};

TEST_F(SensorMonitorTest, ARecordingThatRunsOutEndsTheRunWithTheNumberOfReadings) {
    const std::string accelerations = recording("accelerations.rec", threeAccelerations);
    std::vector<std::string> both = threeAccelerations;
    both.insert(both.end(), {"heading 0 20 0 -40 90 92 5", "heading 0.01 20 0 -40 90 92 5"});
    const std::string accelerationsAndField = recording("both.rec", both);
    const struct {
        const char *what;
        std::vector<std::string> arguments;
        std::size_t readings;
        int status;
        bool ended; // the end line is printed
    } cases[] = {
        {"more asked for", {"replay:" + accelerations, "--count", "10"}, 3, 1, true},
        {"no count", {"replay:" + accelerations}, 3, 0, true},
        {"fewer asked for", {"replay:" + accelerations, "--count", "2"}, 2, 0, false},
        {"exactly as many", {"replay:" + accelerations, "--count", "3"}, 3, 0, false},
        // The field's readings go through the main thread, and still are all printed first.
        {"two streams",
         {"replay:" + accelerationsAndField, "--count", "100", "--sensors",
          "accelerometer,magnetic-field"},
         5,
         1,
         true},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = {"--source"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (std::find(arguments.begin(), arguments.end(), "--sensors") == arguments.end()) {
            arguments.insert(arguments.end(), {"--sensors", "accelerometer"});
        }
        const MonitorRun result = run(arguments);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.messages;
        EXPECT_EQ(result.readings.size(), c.readings) << c.what;
        EXPECT_EQ(result.messages, c.ended ? endLine(c.readings) : "") << c.what;
    }
}

// Impossible values are dropped, whatever the source: here an edited recording, each impossible
// sample between or after possible ones.
TEST_F(SensorMonitorTest, ReadingsNoSensorCanGiveAreDroppedNotShown) {
    const std::string place = "location 0 47.5 8.25 4 408 9 1.5 90";
    const struct {
        const char *what;
        const char *sensor;
        std::vector<std::string> samples;
        std::size_t readings; // at least one, at most this many
    } cases[] = {
        // Once printed as 0: its calibration squared it beyond the float's range.
        {"an acceleration of 1e20",
         "accelerometer",
         {"accelerometer 0 0 0 -1", "accelerometer 0.01 1e20 0 0", "accelerometer 0.02 0 0 -1"},
         2},
        {"a field of 1e20",
         "magnetic-field",
         {"heading 0 20 0 -40 90 92 5", "heading 0.01 0 -1e20 0 90 92 5"},
         1},
        // The last sample of a stream always reaches the main thread: nothing takes its place.
        {"an accuracy of 1e308",
         "location",
         {place, "location 0.3 47.5 8.25 1e308 408 9 1.5 90"},
         1},
        {"an altitude of 1e308", "location", {place, "location 0.3 47.5 8.25 4 1e308 9 1.5 90"}, 1},
        {"a speed of 1e308", "location", {place, "location 0.3 47.5 8.25 4 408 9 1e308 90"}, 1},
        {"a vertical error of 1e308",
         "location",
         {place, "location 0.3 47.5 8.25 4 408 1e308 1.5 90"},
         1},
    };
    for (const auto &c : cases) {
        const std::string file = recording("impossible.rec", c.samples);
        const MonitorRun result =
            run({"--source", "replay:" + file, "--sensors", c.sensor, "--count", "100"});
        EXPECT_EQ(result.status, 1) << c.what << ": " << result.messages;
        EXPECT_GE(result.readings.size(), 1u) << c.what;
        EXPECT_LE(result.readings.size(), c.readings) << c.what;
        for (const std::string &line : result.readings) {
            EXPECT_EQ(line.find("e+"), std::string::npos) << c.what << ": " << line;
            EXPECT_EQ(line.find("inf"), std::string::npos) << c.what << ": " << line;
        }
        EXPECT_EQ(result.messages, endLine(result.readings.size())) << c.what;
    }
}

// A location's numbers are printed as the recording holds them, the shortest text that reads back
// as each, never every digit of its binary form ("17.100000000000001"); an altitude the source
// did not know (recorded as 0 with a negative vertical accuracy) is printed as no number.
TEST_F(SensorMonitorTest, LocationsArePrintedAsRecorded) {
    const struct {
        const char *recorded;
        const char *printed; // after the time stamp
    } cases[] = {
        {"location 0 47.3769 8.541 17.1 410 9.5 1.5 90",
         "longitude=8.541 latitude=47.3769 accuracy=17.1 altitude=410 altitudeAccuracy=9.5 "
         "speed=1.5 course=90"},
        {"location 0 47.3769 8.541 17.1 410 -1 1.5 90",
         "longitude=8.541 latitude=47.3769 accuracy=17.1 altitude=410 altitudeAccuracy=-1 "
         "speed=1.5 course=90"},
        // A fix without altitude or error estimates, as the GPS daemon's source recorded it.
        {"location 0 -33.5 151.2 -1 0 -1 -1 -1",
         "longitude=151.2 latitude=-33.5 accuracy=-1 altitude=nan altitudeAccuracy=-1 speed=-1 "
         "course=-1"},
    };
    const std::regex timestamp("^Location timestamp=[^ ]+ ");
    for (const auto &c : cases) {
        const std::string file = recording("location.rec", {c.recorded});
        const MonitorRun result = run({"--source", "replay:" + file, "--sensors", "location"});
        EXPECT_EQ(result.status, 0) << c.recorded << ": " << result.messages;
        ASSERT_EQ(result.readings.size(), 1u) << c.recorded;
        EXPECT_EQ(std::regex_replace(result.readings[0], timestamp, ""), c.printed);
    }
}

// Over more than a second of readings the fraction of the second grows through 0.1 s at least
// once: written with six digits every time, the printed times never seem to run backwards.
TEST_F(SensorMonitorTest, PrintedTimesHaveSixDigitsAndNeverRunBackwards) {
    std::vector<std::string> samples;
    for (int sample = 0; sample < 150; ++sample) {
        samples.push_back("accelerometer " + std::to_string(sample * 0.01) + " 0 0 -1");
    }
    const std::string file = recording("second.rec", samples);
    const MonitorRun result =
        run({"--source", "replay:" + file, "--sensors", "accelerometer", "--count", "130"});
    ASSERT_EQ(result.status, 0) << result.messages;
    ASSERT_EQ(result.readings.size(), 130u);
    const std::regex timestamp(" timestamp=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6})$");
    std::string previous;
    for (const std::string &line : result.readings) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, timestamp)) << line;
        // Text of one width: its order is the order of the times.
        EXPECT_LE(previous, match[1].str()) << line;
        previous = match[1].str();
    }
}

// A command line it cannot take is refused before anything runs, naming what is wrong: values
// out of range or misspelt were taken as something else (a count "2x" as 2, "--count 0" as no
// end, an unknown sensor as none) and a repeated option replaced the first.
TEST_F(SensorMonitorTest, ACommandLineItCannotTakeIsRefusedWithWhatIsWrong) {
    const std::string source = "replay:" + recording("one.rec", {threeAccelerations[0]});
    const struct {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"--count", "2x"}, "--count needs a whole number from 1 to "},
        {{"--count", "0"}, "--count needs a whole number from 1 to "},
        {{"--count", "3", "--count", "4"}, "--count may be given only once"},
        {{"--orientation", "4"}, "--orientation needs 0, 1, 2 or 3, not \"4\""},
        {{"--axis-swap", "yes"}, "--axis-swap needs 0 or 1, not \"yes\""},
        {{"--accelerometer-source", "1"}, "--accelerometer-source needs 0 or 2, not \"1\""},
        {{"--magnetometer-smoothing", ""}, "--magnetometer-smoothing needs 0 or 1"},
        {{"--sensors", "accelerometer,magnetc-field"},
         "--sensors needs a comma-separated list of accelerometer, magnetic-field, gyrometer, "
         "location, not \"accelerometer,magnetc-field\""},
        {{"--sensors", "accelerometer,"}, "--sensors needs a comma-separated list"},
        {{"--record", ""}, "--record needs a value that is not empty"},
        {{"--counts", "3"}, "unknown option \"--counts\""},
        {{"--count"}, "--count needs a value"},
    };
    const testsupport::RunsRefusedAtStart refused;
    for (const auto &c : cases) {
        std::vector<std::string> arguments = {"--source", source};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const MonitorRun result = run(arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.messages.rfind(std::string("sensor-monitor: ") + c.message, 0), 0u)
            << result.messages;
        EXPECT_NE(result.messages.find("usage: sensor-monitor"), std::string::npos) << c.message;
        EXPECT_TRUE(result.readings.empty()) << c.message;
    }
}

// Recording onto the recording being replayed would empty it before it is read: whatever names
// the one file on either side, the run is refused before anything is written, naming both, and
// the recording stays as it was. Another file with the same bytes is recorded onto.
TEST_F(SensorMonitorTest, RecordingOntoTheRecordingBeingReplayedIsRefused) {
    const std::filesystem::path original = recording("original.rec", threeAccelerations);
    const std::string before = contentsOf(original);
    const std::filesystem::path sub = folder.path() / "sub";
    std::filesystem::create_directories(sub);
    std::filesystem::create_symlink("original.rec", folder.path() / "link.rec");
    std::filesystem::create_hard_link(original, folder.path() / "hard.rec");
    std::filesystem::create_directory_symlink(folder.path(), folder.path() / "here");
    std::filesystem::copy_file(original, folder.path() / "copy.rec");
    const struct {
        const char *what;
        std::string replayed; // the file after "replay:"
        std::string recordTo;
        bool refused;
    } cases[] = {
        {"the same path", original.string(), original.string(), true},
        {"a link recorded onto", original.string(), "link.rec", true},
        {"a link replayed", "sub/../link.rec", original.string(), true},
        {"a hard link", original.string(), "hard.rec", true},
        {"a path through a linked folder", original.string(), "here/original.rec", true},
        {"a relative path with dots", original.string(), "./sub/../sub/../original.rec", true},
        {"a copy", original.string(), "copy.rec", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = "replay:" + c.replayed;
        const MonitorRun result = run({"--source", source, "--record", c.recordTo, "--sensors",
                                       "accelerometer", "--count", "2"},
                                      folder.path());
        if (c.refused) {
            EXPECT_EQ(result.status, 2) << result.messages;
            EXPECT_EQ(result.messages.rfind("sensor-monitor: --record \"" + c.recordTo +
                                                "\" is the recording that --source \"" + source +
                                                "\" plays: recording onto it would destroy it\n",
                                            0),
                      0u)
                << result.messages;
            EXPECT_TRUE(result.readings.empty());
        } else {
            EXPECT_EQ(result.status, 0) << result.messages;
            EXPECT_EQ(result.readings.size(), 2u);
        }
        EXPECT_EQ(contentsOf(original), before) << "the recording as it was";
    }
}

// A recording of two sensors replays each sample at its recorded offset from the recording's
// first sample: location fixes recorded 0.5 s and 0.98 s after the first acceleration come that
// long after it, not when their own stream starts.
TEST_F(SensorMonitorTest, TwoSensorsReplayWithTheirRecordedOffsets) {
    std::vector<std::string> samples;
    for (int sample = 0; sample <= 20; ++sample) {
        samples.push_back("accelerometer " + std::to_string(500 + 0.05 * sample) + " 0 0 -1");
    }
    const std::vector<double> fixes = {0.5, 0.98};
    for (const double offset : fixes) {
        samples.push_back("location " + std::to_string(500 + offset) + " 47.5 8.25 4 408 9 1.5 90");
    }
    const std::string file = recording("mix.rec", samples);
    const MonitorRun result =
        run({"--source", "replay:" + file, "--sensors", "accelerometer,location"});
    ASSERT_EQ(result.status, 0) << result.messages;
    ASSERT_EQ(result.readings.size(), samples.size());
    double firstAcceleration = -1;
    std::vector<double> locations;
    for (const std::string &line : result.readings) {
        if (line.rfind("Accelerometer ", 0) == 0 && firstAcceleration < 0) {
            firstAcceleration = secondsOfDay(line);
        } else if (line.rfind("Location ", 0) == 0) {
            locations.push_back(secondsOfDay(line));
        }
    }
    ASSERT_EQ(locations.size(), fixes.size());
    for (std::size_t fix = 0; fix < fixes.size(); ++fix) {
        // Never early; the first acceleration itself may come a little after its moment.
        EXPECT_GE(locations[fix] - firstAcceleration, fixes[fix] - 0.1) << "fix " << fix;
    }
}

// A run killed mid-way leaves the samples recorded up to then as whole lines, which replay.
TEST_F(SensorMonitorTest, ARecordingCutByAKillReplaysItsWholeLines) {
    const std::string file = (folder.path() / "killed.rec").string();
    {
        const auto live =
            start({"--source", "simulated", "--sensors", "accelerometer", "--record", file});
        // More than a few kilobytes of samples.
        ASSERT_TRUE(
            live->waitUntil([&] { return linesOf(*live) >= 80; }, std::chrono::seconds(60)));
        ASSERT_EQ(kill(live->pid(), SIGKILL), 0);
        const std::optional<int> status = live->waitForEnd(std::chrono::seconds(30));
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    }
    std::ifstream lines(file);
    const std::size_t recorded =
        std::size_t(std::count(std::istreambuf_iterator<char>(lines), {}, '\n')) - 1;
    EXPECT_GE(recorded, 80u);
    const MonitorRun replayed = run({"--source", "replay:" + file, "--sensors", "accelerometer"});
    EXPECT_EQ(replayed.status, 0) << replayed.messages;
    EXPECT_EQ(replayed.readings.size(), recorded);
    EXPECT_EQ(replayed.messages, endLine(recorded));
}

// A reader that goes away after a few lines (`sensor-monitor --record r.rec | head -3`) ends
// the run, by SIGPIPE as a filter ends, with the recording whole.
TEST_F(SensorMonitorTest, AReaderThatGoesAwayEndsTheRunWithTheRecordingWhole) {
    const std::string file = (folder.path() / "head.rec").string();
    std::size_t printed = 0;
    {
        const auto live =
            start({"--source", "simulated", "--sensors", "accelerometer", "--record", file});
        ASSERT_TRUE(live->waitUntil([&] { return linesOf(*live) >= 3; }, std::chrono::seconds(60)));
        printed = linesOf(*live);
        live->closeOutput();
        const std::optional<int> status = live->waitForEnd(std::chrono::seconds(30));
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE)
            << testsupport::exitCodeOf(*status);
    }
    const MonitorRun replayed = run({"--source", "replay:" + file, "--sensors", "accelerometer"});
    EXPECT_EQ(replayed.status, 0) << replayed.messages;
    EXPECT_GE(replayed.readings.size(), printed);
}

// The whole lines of a recording whose last line was cut are replayed, and the cut is named
// once; damage before the last line still refuses the file, naming the line.
TEST_F(SensorMonitorTest, ACutLastLineIsLeftOutAndNamedOnce) {
    std::vector<std::string> cut = threeAccelerations;
    cut.push_back("accelerometer 0.03 0 0 -1");
    const std::string whole = recording("cut.rec", cut);
    // The last line loses its end and its last value.
    std::filesystem::resize_file(whole, std::filesystem::file_size(whole) - 4);
    const MonitorRun result =
        run({"--source", "replay:" + whole, "--sensors", "accelerometer", "--count", "3"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.readings.size(), 3u);
    EXPECT_EQ(result.messages,
              "sensor-monitor: " + whole + ":5: the last line is cut short and left out\n");

    std::vector<std::string> damaged = threeAccelerations;
    damaged.insert(damaged.begin() + 1, "accelerometer 0.005 0 0");
    const std::string middle = recording("damaged.rec", damaged);
    const MonitorRun refused = run({"--source", "replay:" + middle, "--sensors", "accelerometer"});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.readings.empty());
    EXPECT_NE(refused.messages.find(middle + ":3: not a sample line"), std::string::npos)
        << refused.messages;
}

// A crash or a power cut can leave a run of zeros of any length at a recording's end, where its
// last line was cut: the whole lines before it replay, and the cut is named once. Zeros with a
// line end after them were written as a line, and refuse the file as other damage does.
TEST_F(SensorMonitorTest, ARecordingEndingInZerosReplaysItsWholeLinesAndNamesTheCut) {
    std::string samples = "# vorlund sensor recording 1\n";
    for (const std::string &sample : threeAccelerations) {
        samples += sample + "\n";
    }
    const std::string cutLine = ":5: the last line is cut short and left out\n";
    const struct {
        const char *what;
        std::string tail;
        std::string said; // after the file's name; a refusal when no readings come
    } cases[] = {
        {"a kilobyte of zeros", std::string(1024, '\0'), cutLine},
        {"four kilobytes of zeros", std::string(4096, '\0'), cutLine},
        {"a megabyte of zeros", std::string(1 << 20, '\0'), cutLine},
        {"a cut line and zeros", "accelerometer 0.03 0" + std::string(4096, '\0'), cutLine},
        {"zeros and a line end", std::string(4096, '\0') + "\n",
         ":5: a line is longer than the longest sample line\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.path() / "crashed.rec";
        std::ofstream(file, std::ios::binary) << samples << c.tail;
        const MonitorRun result = run(
            {"--source", "replay:" + file.string(), "--sensors", "accelerometer", "--count", "3"});
        const bool refused = c.said.find("cut short") == std::string::npos;
        EXPECT_EQ(result.status, refused ? 1 : 0);
        EXPECT_EQ(result.readings.size(), refused ? 0u : 3u);
        EXPECT_EQ(result.messages, "sensor-monitor: " + file.string() + c.said);
    }
}

// A recording cut while it plays (by another program, or a user emptying it) plays the lines
// that were read before, and the run ends there saying where, with status 1: cut to nothing
// (after what the replay had read already), in the middle of a line, or at a line's end. The
// program's printing, held by a full output pipe, holds the replay where the cut comes.
TEST_F(SensorMonitorTest, ARecordingCutWhileItPlaysEndsTheRunSayingWhere) {
    // Lines of 36 bytes, due a tenth of a millisecond apart: about a megabyte.
    std::vector<std::string> samples;
    for (int sample = 0; sample < 30000; ++sample) {
        char line[64];
        std::snprintf(line, sizeof line, "accelerometer %.4f 0.0625 0 -1", 1000 + sample * 1e-4);
        samples.push_back(line);
    }
    const std::size_t lineSize = samples[0].size() + 1;
    const std::size_t headerSize = std::string("# vorlund sensor recording 1\n").size();
    // The file's line 15,000: far beyond what a replay reads ahead.
    const std::size_t cutLine = 15000;
    const std::size_t cutLineStart = headerSize + (cutLine - 2) * lineSize;
    const struct {
        const char *what;
        std::size_t size;        // of the file after the cut
        std::size_t readings;    // 0: those read before the cut, as many as there were
        std::size_t failingLine; // 0: the one after those
    } cases[] = {
        {"to nothing", 0, 0, 0},
        {"in the middle of a line", cutLineStart + 20, cutLine - 2, cutLine},
        {"at a line's end", cutLineStart + lineSize, cutLine - 1, cutLine + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = recording("cut.rec", samples);
        ASSERT_EQ(std::filesystem::file_size(file), headerSize + samples.size() * lineSize);
        const auto live = start({"--source", "replay:" + file, "--sensors", "accelerometer"}, 4096);
        ASSERT_TRUE(
            live->waitUntil([&] { return linesOf(*live) >= 10; }, std::chrono::seconds(60)));
        ASSERT_TRUE(live->waitUntilBlockedOnOutput(std::chrono::seconds(60)));
        const std::size_t printedBefore = linesOf(*live);
        std::filesystem::resize_file(file, c.size);
        const std::optional<int> status = live->waitForEnd(std::chrono::seconds(120));
        ASSERT_TRUE(status);
        const std::size_t readings = linesOf(*live);
        if (c.readings == 0) {
            EXPECT_GE(readings, printedBefore);
            EXPECT_LT(readings, cutLine);
        } else {
            EXPECT_EQ(readings, c.readings);
        }
        const std::size_t failing = c.failingLine == 0 ? readings + 2 : c.failingLine;
        EXPECT_EQ(testsupport::exitCodeOf(*status), 1);
        EXPECT_EQ(contentsOf(folder.path() / "err"),
                  "sensor-monitor: " + file + ":" + std::to_string(failing) +
                      ": the file is shorter than when it was opened; its accelerometer samples "
                      "end here\n" +
                      endLine(readings));
    }
}

// A recording an editor saved with a byte order mark reads as without it; one whose header
// names another version of the format is refused, naming the version this program reads.
TEST_F(SensorMonitorTest, AByteOrderMarkIsPassedAndAnotherVersionRefused) {
    std::string samples;
    for (const std::string &sample : threeAccelerations) {
        samples += sample + "\n";
    }
    const std::string mark = "\xEF\xBB\xBF";
    const std::string refusal =
        ":1: the recording's version is \"2\"; this program reads version 1";
    const struct {
        const char *what;
        std::string text;
        std::string refused; // after the file's name; empty: all three replay
    } cases[] = {
        {"mark and header", mark + "# vorlund sensor recording 1\n" + samples, ""},
        {"mark and no header", mark + samples, ""},
        {"mark and CR LF", mark + "# vorlund sensor recording 1\r\n" + samples, ""},
        {"version 2", "# vorlund sensor recording 2\n" + samples, refusal},
        {"mark and version 2", mark + "# vorlund sensor recording 2\r\n" + samples, refusal},
        // Only the first line is the header: a note further on is a note.
        {"version 2 further on", samples + "# vorlund sensor recording 2\n", ""},
        // A mark is the file's start alone: before a later line it is part of the line.
        {"mark further on", "# vorlund sensor recording 1\n" + mark + samples,
         ":2: not a sample line"},
    };
    for (const auto &c : cases) {
        const std::filesystem::path file = folder.path() / "edited.rec";
        std::ofstream(file, std::ios::binary) << c.text;
        const MonitorRun result = run(
            {"--source", "replay:" + file.string(), "--sensors", "accelerometer", "--count", "3"});
        if (c.refused.empty()) {
            EXPECT_EQ(result.status, 0) << c.what << ": " << result.messages;
            EXPECT_EQ(result.readings.size(), 3u) << c.what;
            EXPECT_EQ(result.messages, "") << c.what;
        } else {
            EXPECT_EQ(result.status, 1) << c.what;
            EXPECT_TRUE(result.readings.empty()) << c.what;
            EXPECT_EQ(result.messages, "sensor-monitor: " + file.string() + c.refused + "\n")
                << c.what;
        }
    }
}

// A recording is read only from a regular file: a FIFO would hold the program in open() for
// ever (the run's own deadline would end it with status 137).
TEST_F(SensorMonitorTest, ARecordingThatIsNoRegularFileIsRefused) {
    const std::filesystem::path fifo = folder.path() / "fifo.rec";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path &file : {fifo, folder.path()}) {
        const MonitorRun result = run({"--source", "replay:" + file.string()});
        // Refused as a failure of its own, not ended by a signal.
        EXPECT_GT(result.status, 0) << file;
        EXPECT_LT(result.status, 128) << file;
        EXPECT_NE(result.messages.find(file.string() + ": cannot read: not a regular file"),
                  std::string::npos)
            << result.messages;
        EXPECT_TRUE(result.readings.empty());
    }
}

// The simulated walk has gone round its circle many times since the machine started: each fix's
// course still reads from 0 up to 360 degrees, as readers take a course (a negative one means
// "not valid").
TEST_F(SensorMonitorTest, TheSimulatedCourseReadsFrom0UpTo360) {
    const MonitorRun result =
        run({"--source", "simulated", "--sensors", "location", "--count", "2"});
    ASSERT_EQ(result.status, 0) << result.messages;
    ASSERT_EQ(result.readings.size(), 2u);
    const std::regex course(" course=([^ ]+)");
    for (const std::string &line : result.readings) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, course)) << line;
        const double degrees = std::strtod(match[1].str().c_str(), nullptr);
        EXPECT_GE(degrees, 0) << line;
        EXPECT_LT(degrees, 360) << line;
    }
}

// A GPS daemon that cannot be reached (a port bound but never listening refuses every try) is
// named once on standard error with its address, whether the location is asked for or shown
// unasked, as a GPS daemon's source shows it: once it has said so, the source tries again every
// second of the next three, quietly.
TEST_F(SensorMonitorTest, AnUnreachableDaemonIsNamedOnceOnStandardError) {
    testsupport::BoundLoopbackSocket refusing;
    const std::string daemon = "127.0.0.1:" + std::to_string(refusing.port());
    const std::filesystem::path errors = folder.path() / "errors";
    for (const std::string sensors : {" --sensors location", ""}) {
        SCOPED_TRACE(sensors);
        const std::string command =
            "XDG_CONFIG_HOME=" + testsupport::shellQuoted(folder.path()) + " " +
            testsupport::shellQuoted(SENSOR_MONITOR_PROGRAM) + " --source gpsd:" + daemon +
            sensors + " >/dev/null 2>" + testsupport::shellQuoted(errors) +
            " & monitor=$!; for i in $(seq 1200); do grep -q 'cannot reach' " +
            testsupport::shellQuoted(errors) +
            " && break; sleep 0.05; done; sleep 3; kill -KILL $monitor";
        testsupport::commandOutput(command);
        std::ostringstream messages;
        messages << std::ifstream(errors).rdbuf();
        const std::string said = "sensor-monitor: cannot reach gpsd at " + daemon + ": ";
        EXPECT_EQ(messages.str().rfind(said, 0), 0u) << messages.str();
        EXPECT_EQ(messages.str().find(said, 1), std::string::npos) << messages.str();
    }
}

// Lines of a GPS daemon longer than any report (a megabyte of one, a nesting 200,000 deep) are
// skipped, said once, and the fix after them shows, among the readings shown unasked; nothing
// says the connection was lost, which it was not.
TEST_F(SensorMonitorTest, ADaemonsLinesTooLongAreSkippedAndItsFixesShown) {
    testsupport::FakeGpsDaemon daemon({
        R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})",
        R"({"class":"TPV","device":")" + std::string(1 << 20, 'a') + R"("})",
        std::string(200'000, '[') + std::string(200'000, ']'),
        R"({"class":"TPV","device":"/dev/fake","mode":2,"lat":-33.5,"lon":151.25})",
    });
    const auto live = start({"--source", "gpsd:127.0.0.1:" + daemon.port()});
    const bool shown =
        live->waitUntil([&] { return live->output().find("Location ") != std::string::npos; },
                        std::chrono::seconds(60));
    const std::string messages = contentsOf(folder.path() / "err");
    EXPECT_TRUE(shown) << messages;
    EXPECT_NE(live->output().find("longitude=151.25 latitude=-33.5 "), std::string::npos);
    EXPECT_EQ(messages, "sensor-monitor: gpsd at 127.0.0.1:" + daemon.port() +
                            " sent a line longer than 20479 bytes, which no report is; such "
                            "lines are skipped\n");
}

// A umockdev description of phone.umockdev's accelerometer and magnetometer, with the
// attributes named replaced.
std::string describedDevices(const std::vector<std::pair<std::string, std::string>> &replaced) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        devices = {
            {"/devices/platform/accelerometer/iio:device0",
             {{"name", "accel_3d"},
              {"in_accel_x_raw", "100"},
              {"in_accel_y_raw", "-200"},
              {"in_accel_z_raw", "981"},
              {"in_accel_scale", "0.01"}}},
            {"/devices/platform/magnetometer/iio:device1",
             {{"name", "magn_3d"},
              {"in_magn_x_raw", "300"},
              {"in_magn_y_raw", "-100"},
              {"in_magn_z_raw", "-440"},
              {"in_magn_x_offset", "10"},
              {"in_magn_scale", "0.001"}}},
        };
    std::string text;
    for (const auto &[path, attributes] : devices) {
        text += "P: " + path + "\nE: SUBSYSTEM=iio\n";
        for (auto [name, value] : attributes) {
            for (const auto &[replacedName, replacement] : replaced) {
                value = name == replacedName ? replacement : value;
            }
            text += "A: " + name + "=" + value + "\\n\n";
        }
        text += "\n";
    }
    return text;
}

// What the magnetometer of describedDevices reads (tests/platform/motion/iio/ has the hand
// computation), as the program prints it.
const std::string describedField = "MagneticField x=31 y=-10 z=-44 ";

// IIO sensors whose files hold what cannot be read: the sensor is left out, said once in the
// program's words with its reason, and the other one's readings show; never a reading made with
// a scale of 1, or with what could not be read taken as 0. With no sensor left, the run ends.
TEST_F(SensorMonitorTest, IioSensorsThatCannotBeReadAreSaidAndLeftOut) {
    const std::string accelerometer =
        "sensor-monitor: the IIO accelerometer iio:device0 (accel_3d) is not used: ";
    const struct {
        std::vector<std::pair<std::string, std::string>> replaced;
        std::string messages;
        int status;
    } cases[] = {
        {{{"in_accel_scale", "abc"}}, accelerometer + "its scale \"abc\" is not a number\n", 0},
        {{{"in_accel_scale", "1e-320"}},
         accelerometer + "its scale \"1e-320\" is out of range\n",
         0},
        {{{"in_accel_x_raw", "nan"}, {"in_accel_y_raw", "nan"}, {"in_accel_z_raw", "nan"}},
         accelerometer + "it gives readings no sensor can have (x \"nan\", y \"nan\", z \"nan\")\n",
         0},
        {{{"in_accel_x_raw", "inf"}},
         accelerometer +
             "it gives readings no sensor can have (x \"inf\", y \"-200\", z \"981\")\n",
         0},
        {{{"in_accel_z_raw", "1e308"}},
         accelerometer +
             "it gives readings no sensor can have (x \"100\", y \"-200\", z \"1e308\")\n",
         0},
        {{{"in_accel_y_raw", "text"}}, accelerometer + "its y value \"text\" is not a number\n", 0},
        // Nothing left to read: the run ends, rather than waiting for readings that never come.
        {{{"in_accel_scale", "abc"}, {"in_magn_x_raw", "nan"}},
         accelerometer + "its scale \"abc\" is not a number\n" +
             "sensor-monitor: the IIO magnetometer iio:device1 (magn_3d) is not used: it gives "
             "readings no sensor can have (x \"nan\", y \"-100\", z \"-440\")\n"
             "sensor-monitor: no IIO accelerometer, magnetometer or gyroscope that can be read\n",
         1},
    };
    const std::filesystem::path description = folder.path() / "devices.umockdev";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.messages);
        std::ofstream(description) << describedDevices(c.replaced);
        const MonitorRun result =
            run({"--source", "iio", "--magnetometer-smoothing", "1", "--count", "4"}, {},
                {UMOCKDEV_RUN_PROGRAM, "--device", description.string(), "--"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.messages, c.messages);
        EXPECT_EQ(result.readings.size(), c.status == 0 ? 4u : 0u);
        for (const std::string &line : result.readings) {
            EXPECT_EQ(line.rfind(describedField, 0), 0u) << line;
        }
    }
}

// Replaces the file whole (renamed into place), so that no reader sees it half written.
void replaceWhole(const std::filesystem::path &file, const std::string &text) {
    const std::filesystem::path replacement = file.string() + ".new";
    std::ofstream(replacement) << text;
    std::filesystem::rename(replacement, file);
}

// The process that the launcher (umockdev-run) started, or 0 while there is none.
pid_t launchedProcess(pid_t launcher) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(launcher) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        pid_t child = 0;
        if (std::ifstream(task.path() / "children") >> child) {
            return child;
        }
    }
    return 0;
}

// The value of a variable in the environment of a running process; empty when it has none.
std::string environmentOf(pid_t process, const std::string &name) {
    std::ifstream environment("/proc/" + std::to_string(process) + "/environ");
    for (std::string entry; std::getline(environment, entry, '\0');) {
        if (entry.starts_with(name + "=")) {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

// A value file of an IIO sensor that goes away or fills with text while the program runs gives
// no readings until it reads again, said once; the readings before and after are the sensor's
// own, none made from a 0 in place of what could not be read.
TEST_F(SensorMonitorTest, AnIioValueThatStopsBeingReadableIsSaidOnceNeverShownAs0) {
    const std::filesystem::path description = folder.path() / "devices.umockdev";
    std::ofstream(description) << describedDevices({});
    const std::string stopped = "sensor-monitor: the IIO magnetometer iio:device1 (magn_3d) gives "
                                "no readings until its values read again: its x value ";
    const struct {
        const char *what;
        std::function<void(const std::filesystem::path &)> spoil;
        std::string message;
    } cases[] = {
        {"gone", [](const std::filesystem::path &file) { std::filesystem::remove(file); },
         stopped + "cannot be read: No such file or directory\n"},
        {"text", [](const std::filesystem::path &file) { replaceWhole(file, "text\n"); },
         stopped + "\"text\" is not a number\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto live = start(
            {"--source", "iio", "--sensors", "magnetic-field", "--magnetometer-smoothing", "1"},
            std::nullopt, {UMOCKDEV_RUN_PROGRAM, "--device", description.string(), "--"});
        // The program, umockdev-run's child: ended first, whatever ends the test, so that
        // umockdev-run ends after it.
        struct EndedFirst {
            pid_t process = 0;
            ~EndedFirst() {
                if (process > 0) {
                    kill(process, SIGTERM);
                }
            }
        } monitor;
        const auto errors = [&] { return contentsOf(folder.path() / "err"); };
        ASSERT_TRUE(live->waitUntil([&] { return linesOf(*live) >= 3; }, std::chrono::seconds(60)))
            << errors();
        monitor.process = launchedProcess(live->pid());
        ASSERT_GT(monitor.process, 0);
        const std::filesystem::path raw =
            std::filesystem::path(environmentOf(monitor.process, "UMOCKDEV_DIR")) /
            "sys/devices/platform/magnetometer/iio:device1/in_magn_x_raw";
        ASSERT_TRUE(std::filesystem::exists(raw)) << raw;
        c.spoil(raw);
        EXPECT_TRUE(
            live->waitUntil([&] { return errors() == c.message; }, std::chrono::seconds(60)))
            << errors();
        replaceWhole(raw, "300\n");
        const std::size_t before = linesOf(*live);
        EXPECT_TRUE(live->waitUntil([&] { return linesOf(*live) >= before + 3; },
                                    std::chrono::seconds(60)));
        kill(std::exchange(monitor.process, 0), SIGTERM);
        EXPECT_TRUE(live->waitForEnd(std::chrono::seconds(30)));
        EXPECT_EQ(errors(), c.message);
        std::istringstream lines(live->output());
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.rfind(describedField, 0), 0u) << line;
        }
    }
}

} // namespace
