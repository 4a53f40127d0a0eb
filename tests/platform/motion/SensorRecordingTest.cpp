// Recording files: every value reads back bit for bit, whatever the locale, and a damaged line
// is reported with its place.
#include "platform/motion/SensorRecording.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>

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
        EXPECT_TRUE(writer.value()->flush());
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

TEST(SensorRecordingTest, ADamagedLineIsReportedWithItsPlace) {
    testsupport::TemporaryFolder folder;
    const struct {
        const char *line;
        const char *error;
    } cases[] = {
        {"accelerometer 1 2 3", ":3: not a sample line"},
        {"accelerometer 1 2 3 x", ":3: a value is not a number"},
        {"accelerometer 1 2 3 4,5", ":3: a value is not a number"},
        {"gyroscope 1 2 3 4", ":3: not a sample line"},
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

} // namespace
