// The recordings the whole-program runs replay (tests/data): each location fix says where it
// heads and how fast, and the next fix lies where that course and speed lead.
#include "platform/motion/SensorRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace platform::motion;

namespace {

// The mean Earth radius; over a second's walk the sphere is flat enough.
constexpr double earthRadius = 6371008.8;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

TEST(WholeRunRecordingsTest, EachFixMovesAlongTheCourseAtTheSpeedItStates) {
    for (const char *name : {"held-then-turned.rec", "held-then-turned-no-field.rec"}) {
        SCOPED_TRACE(name);
        const auto recording =
            SensorRecording::read(std::string(VORLUND_SOURCE_DIR "/tests/data/") + name);
        ASSERT_TRUE(recording) << recording.error();
        const auto &fixes = recording.value().location;
        ASSERT_GE(fixes.size(), 2u);
        for (size_t index = 1; index < fixes.size(); ++index) {
            const auto &from = fixes[index - 1];
            const auto &to = fixes[index];
            // Metres east and north on the tangent plane at the first fix.
            const double north = radians(to.sample.latitude - from.sample.latitude) * earthRadius;
            const double east = radians(to.sample.longitude - from.sample.longitude) *
                                std::cos(radians(from.sample.latitude)) * earthRadius;
            const double bearing =
                std::fmod(std::atan2(east, north) * 180 / std::numbers::pi + 360, 360);
            const double speed = std::hypot(east, north) / (to.timestamp - from.timestamp);
            SCOPED_TRACE(testing::Message() << "fix " << index << " at " << to.timestamp);
            EXPECT_NEAR(bearing, from.sample.course, 1.0);
            EXPECT_NEAR(speed, from.sample.speed, 0.05 * from.sample.speed);
        }
    }
}

} // namespace
