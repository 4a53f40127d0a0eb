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

// Whoever asks the source for its camera gets the one device: a session holding it keeps a
// second session off, as with one real camera, which a new device per answer would not.
TEST(CameraSourceTest, ThePatternSourceHasOneDevice) {
    auto source = openCameraSource("pattern").value();
    const std::shared_ptr<CaptureDevice> first = source->defaultDevice();
    ASSERT_NE(first, nullptr);
    const int holder = 0;
    const int other = 0;
    ASSERT_TRUE(first->claimInput(&holder));
    EXPECT_FALSE(source->defaultDevice()->claimInput(&other));
    first->releaseInput(&holder);
    EXPECT_TRUE(source->defaultDevice()->claimInput(&other));
    first->releaseInput(&other);
}

} // namespace
