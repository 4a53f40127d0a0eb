/*
 * Checks the device idiom: phone by default, and afterwards whatever was last set.
 */
#include "platform/device/DeviceIdiom.h"

#include <gtest/gtest.h>

using platform::DeviceIdiom;

namespace {

TEST(DeviceIdiomTest, ThePhoneIsTheDefaultAndTheSettingHolds) {
    EXPECT_EQ(platform::deviceIdiom(), DeviceIdiom::phone);
    platform::setDeviceIdiom(DeviceIdiom::pad);
    EXPECT_EQ(platform::deviceIdiom(), DeviceIdiom::pad);
    // Puts the default back, since the setting outlives this test.
    platform::setDeviceIdiom(DeviceIdiom::phone);
}

} // namespace
