/*
 * Checks that an MDevice's driver flag starts off and follows enableDriver and disableDriver, and
 * that a device holds one share of its shared application context, which it gives up when
 * destroyed even while its driver is enabled.
 */
#include "vorlund/framework/MDevice.h"

#include "tests/support/RecordingApplicationContext.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

TEST(MDeviceTest, DriverFlagFollowsEnableAndDisable) {
    MDevice device(
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext));
    EXPECT_FALSE(device.isDriverEnabled());
    device.enableDriver();
    EXPECT_TRUE(device.isDriverEnabled());
    device.disableDriver();
    EXPECT_FALSE(device.isDriverEnabled());
}

TEST(MDeviceTest, DestroyingAnEnabledDeviceReleasesItsShareOfTheContext) {
    MSimpleSharedPointer<MApplicationContext> context(new testsupport::RecordingApplicationContext);
    {
        MDevice device(context);
        // One share belongs to the test's pointer and the other to the device.
        EXPECT_EQ(context.useCount(), 2);
        EXPECT_EQ(device.getContext(), context);
        device.enableDriver();
    }
    EXPECT_EQ(context.useCount(), 1);
}

} // namespace
