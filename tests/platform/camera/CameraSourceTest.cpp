#include "platform/camera/CameraSource.h"

#include <gtest/gtest.h>

using namespace platform::camera;

namespace {

TEST(CameraSourceTest, SourcesAreChosenByName) {
    const struct {
        const char *name;
        const char *source; // nullptr: refused
        bool hasDevice;
    } cases[] = {
        {"pattern", "pattern", true},      {"none", "none", false},
        {"v4l2:/dev/null", "v4l2", false}, // a file that captures nothing is no camera
        {"v4l2:", nullptr, false},         {"webcam", nullptr, false},
    };
    for (const auto &choice : cases) {
        auto source = openCameraSource(choice.name);
        ASSERT_EQ(bool(source), choice.source != nullptr) << choice.name;
        if (source) {
            EXPECT_STREQ(source.value()->name(), choice.source);
            EXPECT_EQ(source.value()->defaultDevice() != nullptr, choice.hasDevice) << choice.name;
        }
    }
}

TEST(CameraSourceTest, ThePatternSourceHasOneDevice) {
    auto source = openCameraSource("pattern").value();
    EXPECT_EQ(source->defaultDevice(), source->defaultDevice());
}

} // namespace
