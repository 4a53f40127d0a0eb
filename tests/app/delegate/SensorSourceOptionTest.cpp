// The --source option as the three programs that take it read it: a name of no source, or of one
// in a wrong form, is refused as any other wrong option value is, naming what is wrong, with the
// usage after it and status 2, before anything runs, in the same words by each program.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunsRefusedAtStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delegatetest {
namespace {

class SensorSourceOptionTest : public testing::Test, protected InstrumentRunFixture {};

TEST_F(SensorSourceOptionTest, AWrongSourceIsRefusedWithTheUsageByEveryProgram) {
    const std::string magnetometer = std::string(VORLUND_BUNDLES_DIR) + "/magnetometer";
    const struct {
        const char *program;
        std::vector<std::string> arguments; // before --source
        const char *usage;
    } programs[] = {
        {"instrument",
         {INSTRUMENT_PROGRAM, "--headless", "--bundle", magnetometer},
         "usage: instrument [options]"},
        {"instrument --gps-distance",
         {INSTRUMENT_PROGRAM, "--gps-distance", "--headless"},
         "usage: instrument --gps-distance"},
        {"sensor-monitor", {SENSOR_MONITOR_PROGRAM, "--count", "1"}, "usage: sensor-monitor"},
    };
    const struct {
        const char *source;
        const char *message;
    } sources[] = {
        {"bogus", "--source needs auto, iio, simulated, replay:<file> or gpsd[:<host>[:<port>]], "
                  "not \"bogus\""},
        {"gpsd:localhost:0", "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, not "
                             "\"0\""},
        {"gpsd:127.0.0.1:99999", "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, "
                                 "not \"99999\""},
        {"gpsd:localhost:", "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, not "
                            "\"\""},
        {"gpsd::2947", "--source needs a host in gpsd:<host>[:<port>], not \"gpsd::2947\""},
        {"replay:", "--source needs a file after replay:"},
        {"Simulated", "--source needs auto, iio, simulated, replay:<file> or "
                      "gpsd[:<host>[:<port>]], not \"Simulated\""},
    };
    const testsupport::RunsRefusedAtStart refused;
    for (const auto &program : programs) {
        for (const auto &source : sources) {
            SCOPED_TRACE(std::string(program.program) + " --source " + source.source);
            std::vector<std::string> arguments = program.arguments;
            arguments.insert(arguments.end(), {"--source", source.source});
            const testsupport::ProgramEnd end = testsupport::runProgramToEnd(arguments);
            EXPECT_EQ(end.status, 2) << end.errors;
            const std::string name =
                std::string(program.program).substr(0, std::string(program.program).find(' '));
            EXPECT_EQ(end.errors.rfind(name + ": " + source.message + "\n", 0), 0u) << end.errors;
            EXPECT_NE(end.errors.find(program.usage), std::string::npos) << end.errors;
        }
    }
}

} // namespace
} // namespace delegatetest
