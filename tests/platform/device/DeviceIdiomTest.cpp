#include "platform/device/DeviceIdiom.h"

#include <gtest/gtest.h>

#include <vector>

using platform::DeviceIdiom;

namespace {

TEST(DeviceIdiomTest, TheCommandLineChoosesTheIdiom) {
    struct Case {
        std::vector<const char *> arguments;
        std::optional<DeviceIdiom> expected;
    };
    const Case cases[] = {
        {{"instrument", "--idiom", "pad"}, DeviceIdiom::pad},
        {{"instrument", "--headless", "--idiom=phone"}, DeviceIdiom::phone},
        {{"instrument", "--idiom", "tablet"}, std::nullopt},
        {{"instrument", "--idiom"}, std::nullopt},
        {{"instrument"}, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::deviceIdiomFromArguments(static_cast<int>(c.arguments.size()),
                                                     c.arguments.data()),
                  c.expected)
            << c.arguments.back();
    }
}

TEST(DeviceIdiomTest, ThePhoneIsTheDefaultAndTheSettingHolds) {
    EXPECT_EQ(platform::deviceIdiom(), DeviceIdiom::phone);
    platform::setDeviceIdiom(DeviceIdiom::pad);
    EXPECT_EQ(platform::deviceIdiom(), DeviceIdiom::pad);
    platform::setDeviceIdiom(DeviceIdiom::phone);
}

} // namespace
