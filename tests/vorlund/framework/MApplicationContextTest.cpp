/*
 * Checks that the preferences device lives in one holder shared by all application contexts. The
 * factory runs only while the holder is empty. Calling the factory directly replaces the device,
 * while earlier copies keep the old one alive.
 */
#include "vorlund/framework/MApplicationContext.h"

#include "tests/support/RecordingApplicationContext.h"

#include <gtest/gtest.h>

using namespace vorlund;
using testsupport::RecordingApplicationContext;

namespace {

class MApplicationContextTest : public ::testing::Test {
protected:
    // The holder outlives each context, so it is cleared before and after each test to stop one
    // test's device from reaching the next.
    MApplicationContextTest() { MApplicationContext::preferencesDeviceHolder().reset(); }
    ~MApplicationContextTest() override { MApplicationContext::preferencesDeviceHolder().reset(); }

    RecordingApplicationContext context;
};

TEST_F(MApplicationContextTest, UsersCallTheFactoryOnlyWhileTheHolderIsEmpty) {
    const auto first = context.getPreferencesDevice();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isDriverEnabled());
    EXPECT_EQ(context.preferencesFactoryCalls, 1);

    // Any context reaches the same device.
    RecordingApplicationContext other;
    EXPECT_EQ(other.getPreferencesDevice(), first);
    EXPECT_EQ(context.getPreferencesDevice(), first);
    EXPECT_EQ(context.preferencesFactoryCalls + other.preferencesFactoryCalls, 1);
}

TEST_F(MApplicationContextTest, CallingTheFactoryAgainReplacesTheDeviceWhileCopiesLiveOn) {
    const auto first = context.getPreferencesDevice();
    first->enableDriver();
    context.createPreferencesDevice();
    const auto second = context.getPreferencesDevice();
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isDriverEnabled()) << "the old device is still usable by its holders";
    // After the replacement, only first still holds the old device.
    EXPECT_EQ(first.useCount(), 1);
}

} // namespace
