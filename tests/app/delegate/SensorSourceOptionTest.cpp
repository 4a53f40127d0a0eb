// The --source option as the three programs that take it read it: a name of no source, or of one
// in a wrong form, is refused as any other wrong option value is, naming what is wrong, with the
// usage after it and status 2, before anything runs, in the same words by each program.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunsRefusedAtStart.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace delegatetest {
namespace {

class SensorSourceOptionTest : public testing::Test, protected InstrumentRunFixture {};

// A message's "FORMS" stands for the forms the program lists: the GPS distance screen, which
// shows locations alone, offers no "iio", whose sensors give none, and refuses it.
TEST_F(SensorSourceOptionTest, AWrongSourceIsRefusedWithTheUsageByEveryProgram) {
    const std::string magnetometer = std::string(VORLUND_BUNDLES_DIR) + "/magnetometer";
    const std::string everySource = "auto, iio, simulated, replay:<file> or gpsd[:<host>[:<port>]]";
    const struct {
        const char *program;
        std::vector<std::string> arguments; // before --source
        const char *usage;
        std::string forms;
        std::vector<const char *> alsoRefused;
    } programs[] = {
        {"instrument",
         {INSTRUMENT_PROGRAM, "--headless", "--bundle", magnetometer},
         "usage: instrument [options]",
         everySource,
         {}},
        {"instrument --gps-distance",
         {INSTRUMENT_PROGRAM, "--gps-distance", "--headless"},
         "usage: instrument --gps-distance",
         "auto, simulated, replay:<file> or gpsd[:<host>[:<port>]]",
         {"iio"}},
        {"sensor-monitor",
         {SENSOR_MONITOR_PROGRAM, "--count", "1"},
         "usage: sensor-monitor",
         everySource,
         {}},
    };
    const struct {
        std::string source;
        std::string message;
    } sources[] = {
        {"bogus", "--source needs FORMS, not \"bogus\""},
        {"gpsd:localhost:0", "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, not "
                             "\"0\""},
        {"gpsd:127.0.0.1:99999", "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, "
                                 "not \"99999\""},
        {"gpsd:localhost:", "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, not "
                            "\"\""},
        {"gpsd::2947", "--source needs a host in gpsd:<host>[:<port>], not \"gpsd::2947\""},
        {"replay:", "--source needs a file after replay:"},
        {"Simulated", "--source needs FORMS, not \"Simulated\""},
    };
    const testsupport::RunsRefusedAtStart refused;
    for (const auto &program : programs) {
        std::vector<std::pair<std::string, std::string>> refusals;
        for (const auto &source : sources) {
            refusals.emplace_back(source.source, source.message);
        }
        for (const char *name : program.alsoRefused) {
            refusals.emplace_back(name, "--source needs FORMS, not \"" + std::string(name) + "\"");
        }
        for (auto [source, message] : refusals) {
            SCOPED_TRACE(std::string(program.program) + " --source " + source);
            if (const std::size_t forms = message.find("FORMS"); forms != std::string::npos) {
                message.replace(forms, 5, program.forms);
            }
            std::vector<std::string> arguments = program.arguments;
            arguments.insert(arguments.end(), {"--source", source});
            const testsupport::ProgramEnd end = testsupport::runProgramToEnd(arguments);
            EXPECT_EQ(end.status, 2) << end.errors;
            const std::string name =
                std::string(program.program).substr(0, std::string(program.program).find(' '));
            EXPECT_EQ(end.errors.rfind(name + ": " + message + "\n", 0), 0u) << end.errors;
            EXPECT_NE(end.errors.find(program.usage), std::string::npos) << end.errors;
        }
    }
}

} // namespace
} // namespace delegatetest
