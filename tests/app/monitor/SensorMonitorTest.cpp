// The sensor-monitor program over short recordings: a recording that runs out ends the run with
// a line that says how many readings there were, readings no sensor can give are dropped, and
// the printed times read as the times they are.
#include "tests/support/CommandOutput.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

    // Runs the program in UTC with its own settings folder; a run that does not end within a
    // minute is killed (status 137).
    MonitorRun run(const std::vector<std::string> &arguments) {
        std::string command = "XDG_CONFIG_HOME=" + testsupport::shellQuoted(folder.path()) +
                              " TZ=UTC timeout -s KILL 60 " +
                              testsupport::shellQuoted(SENSOR_MONITOR_PROGRAM);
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

    static std::string endLine(std::size_t readings) {
        return "sensor-monitor: the recording ended after " + std::to_string(readings) +
               " readings\n";
    }

    testsupport::TemporaryFolder folder;
};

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
// named once on standard error with its address: once it has said so, the source tries again
// every second of the next three, quietly.
TEST_F(SensorMonitorTest, AnUnreachableDaemonIsNamedOnceOnStandardError) {
    testsupport::BoundLoopbackSocket refusing;
    const std::string daemon = "127.0.0.1:" + std::to_string(refusing.port());
    const std::filesystem::path errors = folder.path() / "errors";
    const std::string command = "XDG_CONFIG_HOME=" + testsupport::shellQuoted(folder.path()) + " " +
                                testsupport::shellQuoted(SENSOR_MONITOR_PROGRAM) +
                                " --source gpsd:" + daemon + " --sensors location >/dev/null 2>" +
                                testsupport::shellQuoted(errors) +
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

} // namespace
